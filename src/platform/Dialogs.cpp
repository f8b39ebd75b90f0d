#include "Dialogs.h"
#include "platform/WaitCursor.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace platform {

namespace {

WidgetDialogs realDialogs;
// The real boxes are the standard service wherever this library is linked: every window's box
// comes through the shorthands below, so this file is always part of the program.
[[maybe_unused]] const bool standardRegistered = (setStandardDialogs(&realDialogs), true);
QString title = QStringLiteral("Gestione Centro Sportivo");

struct ButtonSpec {
    QMessageBox::StandardButton standard;
    Answer answer;
};

std::vector<ButtonSpec> buttonsOf(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return {{QMessageBox::Ok, Answer::Ok}};
    case Buttons::OkCancel:
        return {{QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
    case Buttons::AbortRetryIgnore:
        return {{QMessageBox::Abort, Answer::Abort},
                {QMessageBox::Retry, Answer::Retry},
                {QMessageBox::Ignore, Answer::Ignore}};
    case Buttons::YesNoCancel:
        return {{QMessageBox::Yes, Answer::Yes},
                {QMessageBox::No, Answer::No},
                {QMessageBox::Cancel, Answer::Cancel}};
    case Buttons::YesNo:
        return {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}};
    case Buttons::RetryCancel:
        return {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}};
    }
    return {{QMessageBox::Ok, Answer::Ok}};
}

QMessageBox::Icon iconOf(Icon icon) {
    switch (icon) {
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A box comes in front of every window of the program: while a window of the program stays on top
// (a progress window), the box stays on top too, so that it is not left beneath it.
void inFront(QDialog& box) {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &box || !w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            return;
        }
    }
}

// The box is at least as wide as its whole title needs in a title bar: the title in the bold face
// title bars use, beside a window menu, minimise, maximise and close button, each as wide as the
// bar is high, and a margin; never wider than a message box can be on its screen. The message box
// lays its parts out on a grid, the input box in a column.
void wideForTitle(QDialog& box) {
    QLayout* layout = box.layout();
    if (!layout)
        return;
    QFont bold = box.font();
    bold.setBold(true);
    const int button = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 5 * button;
    if (const QScreen* screen = box.screen()) {
        const int screenWidth = screen->availableGeometry().width();
        const int widest = screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000);
        const QMargins m = layout->contentsMargins();
        width = qMin(width, widest - m.left() - m.right());
    }
    auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    else
        layout->addItem(spacer);
}

} // namespace

Answer WidgetDialogs::message(const MessageRequest& request) {
    QMessageBox box(QApplication::activeWindow());
    inFront(box);
    box.setWindowTitle(request.title.isEmpty() ? programTitle() : request.title);
    box.setText(request.text);
    box.setIcon(iconOf(request.icon));
    const auto specs = buttonsOf(request.buttons);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        QPushButton* b = box.addButton(specs[i].standard);
        if (static_cast<int>(i) + 1 == request.defaultButton)
            box.setDefaultButton(b);
    }
    // Italian captions for the standard buttons.
    static const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Yes, "Sì"},           {QMessageBox::No, "No"},         {QMessageBox::Cancel, "Annulla"},
        {QMessageBox::Abort, "Interrompi"}, {QMessageBox::Retry, "Riprova"}, {QMessageBox::Ignore, "Ignora"}};
    for (const auto& [which, caption] : captions)
        if (QAbstractButton* b = box.button(which))
            b->setText(QString::fromUtf8(caption));
    wideForTitle(box);
    {
        const ArrowWhileAsking freccia;
        box.exec();
    }
    const auto pressed = box.standardButton(box.clickedButton());
    for (const auto& s : specs)
        if (s.standard == pressed)
            return s.answer;
    // Closed with Escape or the window's close box: the cancelling answer, else the only one.
    for (const auto& s : specs)
        if (s.answer == Answer::Cancel || s.answer == Answer::No)
            return s.answer;
    return specs.front().answer;
}

std::optional<QString> WidgetDialogs::input(const InputRequest& request) {
    QInputDialog box(QApplication::activeWindow());
    inFront(box);
    box.setWindowTitle(request.title.isEmpty() ? programTitle() : request.title);
    box.setLabelText(request.prompt);
    box.setTextValue(request.defaultText);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Annulla"));
    wideForTitle(box);
    const ArrowWhileAsking freccia;
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString programTitle() {
    return title;
}
void setProgramTitle(const QString& t) {
    title = t;
}

Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& boxTitle, int defaultButton) {
    return msgBox(dialogs(), text, buttons, icon, boxTitle, defaultButton);
}

std::optional<QString> inputBox(const QString& prompt, const QString& boxTitle, const QString& defaultText) {
    return inputBox(dialogs(), prompt, boxTitle, defaultText);
}

void showFailure(const QString& operation, const QString& reason) {
    showFailure(dialogs(), operation, reason);
}

void showFailure(const QString& operation, const std::exception& error) {
    showFailure(dialogs(), operation, error);
}

} // namespace platform
