#pragma once
// The members' card opened on a small register, with what the tests of its menus and of the
// operator password need: entries clicked, the password window filled in, the prompt answered as
// the operator would.
#include "MembersFixture.h"
#include "common/PasswordHash.h"
#include "common/PorteScheda.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Forms.h"
#include "platform/ProfileFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <map>

class CardWindowsFixture : public MembersFixture {
protected:
    void SetUp() override {
        MembersFixture::SetUp();
        // Every hash still goes through the real derivation, with a count that keeps the many
        // prompts of these tests quick.
        common::setPasswordHashIterations(2);
        seed();
    }

    void openCard() {
        card =
            qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        ASSERT_NE(card, nullptr);
        card->activate();
    }
    QAction* entry(const char* name) const {
        return card->findChild<QMenuBar*>()->findChild<QAction*>(QString::fromUtf8(name));
    }
    void trigger(const char* name) {
        QAction* a = entry(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    // Counts the runs of an entry's command.
    void countRuns(const char* name) {
        common::impostaComandoScheda(QString::fromUtf8(name), [this, name] { ++runs[name]; });
    }

    static platform::Form* window(const char* name) { return platform::Forms::find(QLatin1String(name)); }
    static void clickIn(platform::Form* form, const char* button) {
        auto* b = form->control<QPushButton>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void typeIn(platform::Form* form, const char* box, const QString& text) {
        auto* b = form->control<QLineEdit>(QLatin1String(box));
        ASSERT_NE(b, nullptr) << box;
        b->clear();
        QTest::keyClicks(b, text);
    }
    // Lets the windows unloaded just now be deleted.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // "Pass&word", both boxes typed, then the button clicked.
    platform::Form* form11(const QString& first, const QString& second, const char* button = "Command2") {
        trigger("rtnpassword");
        platform::Form* f = window("Form11");
        EXPECT_NE(f, nullptr);
        if (!f)
            return nullptr;
        typeIn(f, "Text1(0)", first);
        typeIn(f, "Text1(1)", second);
        clickIn(f, button);
        settle();
        return window("Form11");
    }

    // The prompt is up, modal and empty; the answer is typed and "Ok" clicked.
    void answerPrompt(const QString& answer) {
        platform::Form* prompt = window("FrmPassword");
        ASSERT_NE(prompt, nullptr) << "no prompt";
        ASSERT_TRUE(prompt->isVisible());
        EXPECT_EQ(prompt->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(prompt->control<QLineEdit>(QStringLiteral("TxtPassword(0)"))->text(), QString());
        typeIn(prompt, "TxtPassword(0)", answer);
        clickIn(prompt, "Command2");
        settle();
        EXPECT_EQ(window("FrmPassword"), nullptr);
    }

    // True when the entry's command ran, answering its prompt (when one comes) with `answer`.
    bool runsWith(const char* name, const QString& answer) {
        const int before = runs[name];
        trigger(name);
        if (window("FrmPassword"))
            answerPrompt(answer);
        return runs[name] > before;
    }

    QString nome() const {
        return platform::ProfileFile(common::settingsFilePath())
            .read(QStringLiteral("Impostazioni"), QStringLiteral("Nome"));
    }

    members::FrmSchedeUtenti* card = nullptr;
    std::map<std::string, int> runs;
};
