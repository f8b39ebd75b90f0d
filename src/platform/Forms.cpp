#include "Forms.h"

#include "Boundary.h"
#include "Clock.h"
#include "DataControl.h"
#include "Dates.h"
#include "Money.h"
#include "OperatorInput.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <map>
#include <vector>

namespace platform {

namespace {

struct Registry {
    std::map<QString, Forms::Factory> factories;
    std::map<QString, QPointer<Form>> loaded;
    // The last Form that became active; message and input boxes never take its place, so a Form
    // getting the focus back from one of its own boxes is recognised and left alone.
    QPointer<Form> lastActive;
};

Registry& registry() {
    static Registry r;
    return r;
}

void forget(const Form* form) {
    auto& loaded = registry().loaded;
    for (auto it = loaded.begin(); it != loaded.end();) {
        if (it->second.isNull() || it->second == form)
            it = loaded.erase(it);
        else
            ++it;
    }
    if (registry().lastActive == form)
        registry().lastActive = nullptr;
}

const char* const kKeyFilterName = "platform_keyPressFilter";
const char* const kLockFilterName = "platform_lockFilter";
const char* const kLockedProperty = "locked";

// The fields the controls are bound to, by control: a card walks them at every move, and a look-up
// here costs far less than a dynamic property's. An entry goes with its control.
struct Binding {
    QString field;
    FieldKind kind = FieldKind::Text;
};
QHash<const QObject*, Binding>& bindings() {
    static QHash<const QObject*, Binding> map;
    return map;
}

// The line edit that takes the text of a box: the box itself, or the one inside a combo or spin box.
QLineEdit* lineEditOf(QWidget* box) {
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        return edit;
    return box->findChild<QLineEdit*>();
}

bool isMultiLine(const QWidget* box) {
    return qobject_cast<const QTextEdit*>(box) || qobject_cast<const QPlainTextEdit*>(box);
}

// The character code a key press types, or -1 for keys that type none (arrows, Delete, Home,
// shortcuts with Ctrl).
int typedCode(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const QString text = e->text();
    if (text.isEmpty())
        return -1;
    const char16_t c = text.at(0).unicode();
    if (c < 32 || c == 127)
        return -1;
    // Ctrl alone makes a shortcut; Ctrl with Alt is AltGr on some keyboards and types a character.
    const auto mods = e->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier))
        return -1;
    return c;
}

class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QWidget* box, KeyPressHandler handler)
        : QObject(box), m_box(box), m_handler(std::move(handler)) {
        setObjectName(kKeyFilterName);
    }

    void setHandler(KeyPressHandler handler) { m_handler = std::move(handler); }

    // Text that arrives by pasting is typed one character at a time, so the handler sees every
    // character that could reach the box.
    void feed(const QString& text) {
        const QPointer<KeyPressFilter> self(this);
        for (const QChar ch : text) {
            int code = ch.unicode();
            if (code == '\r')
                continue;
            if (code == '\n')
                code = isMultiLine(m_box) ? 13 : -1;
            if (code < 32 && code != 13)
                continue; // tabs and line breaks are not typed into a single-line box
            m_handler(code);
            if (!self)
                return;
            if (code != 0)
                type(code);
            if (!self)
                return;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (m_feeding)
            return false;
        // A handler that fails has the key taken: what it would have typed is not known.
        return guarded(
            this,
            [&] {
                switch (e->type()) {
                case QEvent::KeyPress:
                    return watched == m_box && keyPress(static_cast<QKeyEvent*>(e));
                case QEvent::ContextMenu:
                    return contextMenu(static_cast<QContextMenuEvent*>(e));
                case QEvent::MouseButtonPress:
                case QEvent::MouseButtonRelease:
                    return middleClick(static_cast<QMouseEvent*>(e));
                default:
                    return false;
                }
            },
            true);
    }

private:
    bool keyPress(QKeyEvent* e) {
        if (e->matches(QKeySequence::Paste)) {
            feed(QGuiApplication::clipboard()->text());
            return true;
        }
        const int original = typedCode(e);
        if (original < 0)
            return false;
        int code = original;
        const QPointer<KeyPressFilter> self(this);
        m_handler(code);
        if (!self)
            return true;
        if (code == original)
            return false;
        if (code != 0)
            type(code);
        return true;
    }

    // The box's usual menu, with its Paste typing the clipboard through the handler.
    bool contextMenu(QContextMenuEvent* e) {
        QMenu* menu = nullptr;
        if (auto* text = qobject_cast<QTextEdit*>(m_box))
            menu = text->createStandardContextMenu(e->pos());
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_box))
            menu = plain->createStandardContextMenu(e->pos());
        else if (QLineEdit* edit = lineEditOf(m_box))
            menu = edit->createStandardContextMenu();
        if (!menu)
            return false;
        QAction* original = nullptr;
        for (QAction* action : menu->actions()) {
            if (isPasteAction(action))
                original = action;
        }
        if (!original) {
            // A Paste we cannot recognise would bypass the handler: no menu rather than that.
            delete menu;
            return true;
        }
        auto* paste = new QAction(original->text(), menu);
        paste->setObjectName(QStringLiteral("edit-paste"));
        paste->setEnabled(original->isEnabled());
        connectGuarded(paste, &QAction::triggered, this,
                       [this] { feed(QGuiApplication::clipboard()->text()); });
        menu->insertAction(original, paste);
        menu->removeAction(original);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(e->globalPos());
        return true;
    }

    // The standard menus name their Paste action, or at least caption it as their class translates it.
    static bool isPasteAction(const QAction* action) {
        if (action->objectName() == QLatin1String("edit-paste"))
            return true;
        const QString caption = action->text().section(u'\t', 0, 0);
        return caption == QLineEdit::tr("&Paste") || caption == QTextEdit::tr("&Paste");
    }

    // Where the window system pastes the selection with the middle button, do it through the handler.
    bool middleClick(QMouseEvent* e) {
        if (e->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection())
            return false;
        if (e->type() == QEvent::MouseButtonRelease)
            feed(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return true;
    }

    void type(int code) {
        int key = Qt::Key_unknown;
        QString text;
        switch (code) {
        case 8:
            key = Qt::Key_Backspace;
            text = QStringLiteral("\b");
            break;
        case 13:
            key = Qt::Key_Return;
            text = QStringLiteral("\r");
            break;
        case 27:
            key = Qt::Key_Escape;
            text = QStringLiteral("\x1b");
            break;
        default: {
            const auto ucs4 = static_cast<char32_t>(code);
            text = QString::fromUcs4(&ucs4, 1);
            if (code < 256)
                key = QChar(code).toUpper().unicode();
            break;
        }
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        const QPointer<KeyPressFilter> self(this);
        m_feeding = true;
        QCoreApplication::sendEvent(m_box, &press);
        if (self)
            m_feeding = false;
    }

    QWidget* m_box;
    KeyPressHandler m_handler;
    bool m_feeding = false;
};

// Swallows whatever would change a locked combo or button while leaving it focusable.
class LockFilter : public QObject {
public:
    explicit LockFilter(QWidget* control) : QObject(control) { setObjectName(kLockFilterName); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!isOperatorAct(e->type()))
            return false;
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return true;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        // Arrows only move the focus between buttons; in a combo they change the choice.
        const bool arrow =
            key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
        return !(arrow && qobject_cast<QAbstractButton*>(watched));
    }
};

template <class T> T* directChild(QObject* parent, const char* name) {
    return dynamic_cast<T*>(parent->findChild<QObject*>(QLatin1String(name), Qt::FindDirectChildrenOnly));
}

// The windows `owner` owns pass to its own owner (or go on their own): it is going away.
void handOverOwnedWindows(Form* owner) {
    QWidget* next = windowOwner(owner);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == owner)
            continue;
        if (auto* form = qobject_cast<Form*>(w); form && form->owner() == owner)
            form->setOwner(next);
        if (windowOwner(w) == owner)
            setWindowOwner(w, next);
    }
}

// The window's title bar was asked for without a minimise box.
bool withoutMinimiseBox(const QWidget* window) {
    return !window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
}

// A minimised window back in the state it had before (a maximised one maximised again).
void unminimise(QWidget* window) {
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

} // namespace

void setWindowOwner(QWidget* window, QWidget* owner) {
    if (!window || !window->isWindow())
        return;
    QWindow* ownerHandle = nullptr;
    if (owner && owner->window() != window && owner->window()->isVisible())
        ownerHandle = owner->window()->windowHandle();
    // An owner chain that comes back to the window would be a loop for the window system.
    for (QWindow* w = ownerHandle; w; w = w->transientParent()) {
        if (w == window->windowHandle()) {
            ownerHandle = nullptr;
            break;
        }
    }
    if (!ownerHandle && !window->windowHandle())
        return;
    window->createWinId();
    if (QWindow* handle = window->windowHandle(); handle && handle->transientParent() != ownerHandle)
        handle->setTransientParent(ownerHandle);
}

QWidget* windowOwner(const QWidget* window) {
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    const QWindow* ownerHandle = handle ? handle->transientParent() : nullptr;
    if (!ownerHandle)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == ownerHandle)
            return w;
    return nullptr;
}

void centreOnOwner(QWidget* window, const QWidget* owner) {
    if (!window || !owner)
        return;
    const QRect around = owner->window()->frameGeometry();
    const QSize size = window->frameGeometry().size();
    QRect target(around.topLeft() +
                     QPoint((around.width() - size.width()) / 2, (around.height() - size.height()) / 2),
                 size);
    // Whole on the owner's screen where it fits.
    if (const QScreen* screen = owner->window()->screen()) {
        const QRect area = screen->availableGeometry();
        target.moveLeft(qMax(area.left(), qMin(target.left(), area.right() + 1 - size.width())));
        target.moveTop(qMax(area.top(), qMin(target.top(), area.bottom() + 1 - size.height())));
    }
    window->move(target.topLeft());
}

void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// ---- Form

Form::Form(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(name);
}

Form::~Form() {
    handOverOwnedWindows(this);
    forget(this);
}

void Form::setOwner(QWidget* owner) {
    m_owner = owner == this ? nullptr : owner;
    if (isVisible())
        setWindowOwner(this, m_owner);
}

void Form::takeOwner() {
    QWidget* owner = m_owner;
    if (!owner) {
        Form* opener = registry().lastActive;
        if (opener && opener != this && opener->isVisible())
            owner = opener;
    }
    setWindowOwner(this, owner);
    owner = windowOwner(this); // none when it would have made a loop
    if (owner && !m_placed)
        centreOnOwner(this, owner);
}

void Form::setTwipsGeometry(int left, int top, int width, int height) {
    m_placed = true;
    const QRect frame(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
    if (isVisible())
        m_pendingFrame.reset();
    else
        m_pendingFrame = frame;
    applyFrame(frame);
}

void Form::applyFrame(const QRect& frame) {
    if (!isWindow()) {
        setGeometry(frame);
        return;
    }
    // The frame's margins are known once the window is on screen (they may be 0 without a window
    // manager); before that the whole rectangle goes to the client area and is fixed at the show.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    move(frame.topLeft());
    resize(qMax(0, frame.width() - (outer.width() - inner.width())),
           qMax(0, frame.height() - (outer.height() - inner.height())));
}

int Form::leftTwips() const {
    return pixelsToTwips(frameGeometry().x());
}
int Form::topTwips() const {
    return pixelsToTwips(frameGeometry().y());
}
int Form::widthTwips() const {
    return pixelsToTwips(frameGeometry().width());
}
int Form::heightTwips() const {
    return pixelsToTwips(frameGeometry().height());
}

void Form::moveTwips(int left, int top) {
    setTwipsGeometry(left, top, widthTwips(), heightTwips());
}
void Form::resizeTwips(int width, int height) {
    const bool placed = m_placed;
    setTwipsGeometry(leftTwips(), topTwips(), width, height);
    m_placed = placed; // a new size alone does not place the window
}

QWidget* Form::control(const QString& name) const {
    return name.isEmpty() ? nullptr : findChild<QWidget*>(name);
}

void Form::activate() {
    const QPointer<Form> self(this);
    if (!isVisible())
        show();
    if (!isActiveWindow()) {
        raise();
        activateWindow();
    }
    // Let the window system deliver the activation; where it does not (no window manager), the
    // reaction runs here all the same. It runs once either way.
    processEventsHoldingInput();
    if (self)
        runActivation();
}

void Form::runActivation() {
    auto& reg = registry();
    if (reg.lastActive == this)
        return;
    reg.lastActive = this;
    onActivate();
}

bool Form::event(QEvent* e) {
    guarded(this, [&] {
        if (e->type() == QEvent::Show && m_pendingFrame) {
            const QRect frame = *m_pendingFrame;
            m_pendingFrame.reset();
            applyFrame(frame);
        }
        // Shown by the program (not brought back from minimised): it opens over the window that opened it.
        if (e->type() == QEvent::Show && !e->spontaneous() && isWindow())
            takeOwner();
    });
    const bool result = QWidget::event(e);
    switch (e->type()) {
    case QEvent::WindowActivate:
        guarded(this, [this] {
            if (isEnabled())
                runActivation();
            else
                passActivation();
        });
        break;
    case QEvent::WindowStateChange:
        // A window without a minimise box does not stay minimised, whoever minimised it: a window
        // manager may draw the box all the same, or minimise the window along with one it owns.
        // Once the change is through, so the window system is not contradicted while it works.
        if (isWindow() && isMinimized() && withoutMinimiseBox(this))
            singleShotGuarded(0, this, [this] { comeBack(); });
        break;
    case QEvent::Hide:
        // Hidden by the program (not minimised): showing it again is a fresh activation.
        if (!e->spontaneous() && registry().lastActive == this)
            registry().lastActive = nullptr;
        break;
    default:
        break;
    }
    return result;
}

void Form::passActivation() {
    // A disabled window takes no activation (a click on it changes nothing): the window it owns that
    // was in use takes the activation back, minimised or not, and no reaction runs on either side.
    QWidget* target = nullptr;
    const Form* last = registry().lastActive;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        bool owned = false;
        for (QWidget* o = windowOwner(w); o && !owned; o = windowOwner(o))
            owned = o == this;
        if (!owned)
            continue;
        if (w == last || !target)
            target = w;
    }
    if (target) {
        unminimise(target);
        target->raise();
        target->activateWindow();
    }
}

void Form::comeBack() {
    if (!isVisible() || !isMinimized() || !withoutMinimiseBox(this))
        return;
    unminimise(this);
    raise();
    if (isEnabled() && registry().lastActive == this)
        activateWindow();
}

void Form::closeEvent(QCloseEvent* e) {
    // A window whose unload failed stays.
    const bool unloaded = m_unloading || guarded(this, [this] { return unloadSelf(true); });
    if (unloaded)
        e->accept();
    else
        e->ignore();
}

bool Form::unloadSelf(bool askFirst) {
    if (m_unloading) {
        forget(this);
        return true;
    }
    if (askFirst && !onQueryUnload())
        return false;
    m_unloading = true;
    const QPointer<Form> self(this);
    onUnload();
    if (!self)
        return true;
    m_loaded = false;
    forget(this);
    handOverOwnedWindows(this);
    m_owner = nullptr;
    hide();
    if (m_ownedByRegistry) {
        // Later, because the unload may come from one of this window's own reactions.
        deleteLater();
    } else {
        m_unloading = false;
    }
    return true;
}

// ---- Forms

void Forms::registerForm(const QString& name, Factory factory) {
    registry().factories[name] = std::move(factory);
}

Form* Forms::find(const QString& name) {
    auto& loaded = registry().loaded;
    const auto it = loaded.find(name);
    if (it == loaded.end())
        return nullptr;
    if (it->second.isNull()) {
        loaded.erase(it);
        return nullptr;
    }
    return it->second;
}

Form* Forms::load(const QString& name) {
    if (Form* form = find(name))
        return form;
    const auto it = registry().factories.find(name);
    if (it == registry().factories.end() || !it->second)
        return nullptr;
    Form* form = it->second();
    if (!form)
        return nullptr;
    form->m_ownedByRegistry = true;
    form->m_loaded = true;
    registry().loaded[name] = form;
    form->onLoad();
    return find(name); // onLoad may have unloaded it again
}

bool Forms::isLoaded(const QString& name) {
    return find(name) != nullptr;
}

Form* Forms::show(const QString& name) {
    const QPointer<Form> form = load(name);
    if (!form)
        return nullptr;
    form->show();
    if (form)
        form->activate();
    return form;
}

void Forms::hide(const QString& name) {
    if (Form* form = find(name))
        form->hide();
}

bool Forms::unload(const QString& name) {
    Form* form = find(name);
    return !form || form->unloadSelf(true);
}

void Forms::unloadAll() {
    auto& loaded = registry().loaded;
    // A window's onUnload may load or unload others; go on until none is left.
    for (int guard = 0; !loaded.empty() && guard < 1000; ++guard) {
        const QPointer<Form> form = loaded.begin()->second;
        if (form.isNull())
            loaded.erase(loaded.begin());
        else
            form->unloadSelf(false);
    }
    loaded.clear();
    registry().lastActive = nullptr;
}

void Forms::reset() {
    unloadAll();
    registry().factories.clear();
}

Form* Forms::activeForm() {
    return registry().lastActive;
}

// ---- Controls

void setKeyPressHandler(QWidget* box, KeyPressHandler handler) {
    if (!box)
        return;
    auto* filter = directChild<KeyPressFilter>(box, kKeyFilterName);
    QList<QWidget*> targets{box};
    if (auto* text = qobject_cast<QAbstractScrollArea*>(box); text && isMultiLine(box))
        targets.append(text->viewport());
    else if (QLineEdit* inner = lineEditOf(box); inner && inner != box)
        targets.append(inner);

    if (!handler) {
        delete filter;
        for (QWidget* target : targets)
            target->setAcceptDrops(true);
        return;
    }
    if (filter) {
        filter->setHandler(std::move(handler));
        return;
    }
    filter = new KeyPressFilter(box, std::move(handler));
    for (QWidget* target : targets) {
        target->installEventFilter(filter);
        // A drop would put text in the box without the handler seeing it.
        target->setAcceptDrops(false);
    }
}

void setLocked(QWidget* control, bool locked) {
    if (!control)
        return;
    control->setProperty(kLockedProperty, locked);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setReadOnly(locked);
    } else if (auto* text = qobject_cast<QTextEdit*>(control)) {
        text->setReadOnly(locked);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setReadOnly(locked);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        spin->setReadOnly(locked);
    } else {
        if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
            combo->lineEdit()->setReadOnly(locked);
        auto* filter = directChild<LockFilter>(control, kLockFilterName);
        if (locked && !filter)
            control->installEventFilter(new LockFilter(control));
        else if (!locked)
            delete filter;
    }
}

bool isLocked(const QWidget* control) {
    return control && control->property(kLockedProperty).toBool();
}

void bindField(QWidget* control, const QString& field, FieldKind kind) {
    if (!control)
        return;
    if (field.isEmpty()) {
        bindings().remove(control);
        return;
    }
    if (!bindings().contains(control))
        QObject::connect(control, &QObject::destroyed, [](QObject* gone) { bindings().remove(gone); });
    bindings().insert(control, {field, kind});
}

void setDataField(QWidget* control, const QString& field) {
    bindField(control, field, FieldKind::Text);
}

QString dataField(const QWidget* control) {
    const auto it = bindings().constFind(control);
    return it == bindings().cend() ? QString() : it->field;
}

FieldKind fieldKind(const QWidget* control) {
    const auto it = bindings().constFind(control);
    return it == bindings().cend() ? FieldKind::Text : it->kind;
}

QList<QWidget*> boundControls(const QWidget* container) {
    QList<QWidget*> found;
    for (QWidget* w : container->findChildren<QWidget*>())
        if (bindings().contains(w))
            found << w;
    return found;
}

QString controlText(const QWidget* control) {
    if (const auto* e = qobject_cast<const QLineEdit*>(control))
        return e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(control))
        return c->currentText();
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(control))
        return p->toPlainText();
    if (const auto* t = qobject_cast<const QTextEdit*>(control))
        return t->toPlainText();
    return {};
}

void setControlText(QWidget* control, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        // The same text again would only lay it out again.
        if (e->text() != text)
            e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        if (c->isEditable()) {
            c->setCurrentIndex(-1);
            c->setEditText(text);
        } else {
            c->setCurrentIndex(c->findText(text));
        }
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
        if (p->toPlainText() != text)
            p->setPlainText(text);
    } else if (auto* t = qobject_cast<QTextEdit*>(control)) {
        if (t->toPlainText() != text)
            t->setPlainText(text);
    }
}

QString amountText(const QVariant& stored) {
    if (stored.isNull())
        return {};
    const std::optional<Money> amount = Money::fromDatabase(stored);
    return amount ? amount->toString() : stored.toString();
}

std::optional<QVariant> amountToStore(const QString& typed) {
    const std::optional<Money> amount = Money::parse(typed);
    if (!amount)
        return std::nullopt;
    return amount->toDatabase();
}

namespace {

void showValue(QWidget* control, const QVariant& stored) {
    if (auto* tick = qobject_cast<QAbstractButton*>(control)) {
        tick->setChecked(!stored.isNull() && stored.toLongLong() != 0);
        return;
    }
    switch (fieldKind(control)) {
    case FieldKind::Date:
        setControlText(control, storedDateText(stored));
        break;
    case FieldKind::Amount:
        setControlText(control, amountText(stored));
        break;
    default:
        setControlText(control, stored.isNull() ? QString() : stored.toString());
        break;
    }
}

QVariant storedValue(const QWidget* control) {
    if (const auto* tick = qobject_cast<const QAbstractButton*>(control))
        return tick->isChecked() ? 1 : 0;
    const QString text = controlText(control).trimmed();
    switch (fieldKind(control)) {
    case FieldKind::Date:
        if (const std::optional<QString> date = dateToStore(text))
            return *date;
        return {};
    case FieldKind::Amount:
        return amountToStore(text).value_or(QVariant());
    default:
        return text;
    }
}

} // namespace

void loadFields(QWidget* container, const QSqlRecord& row) {
    for (QWidget* control : boundControls(container)) {
        const int i = row.indexOf(dataField(control));
        showValue(control, i < 0 ? QVariant() : row.value(i));
    }
}

void BoundFields::load(const DataControl& row) {
    if (!m_matched || !(m_fields == row.fields())) {
        m_fields = row.fields();
        m_boxes.clear();
        for (QWidget* control : boundControls(m_container))
            m_boxes.emplace_back(control, m_fields.indexOf(dataField(control)));
        m_matched = true;
    }
    const QVariantList values = row.values(); // read before any box's reaction runs
    for (const auto& [control, column] : m_boxes)
        if (control)
            showValue(control, values.value(column));
}

void setFields(QWidget* container, const QVariantMap& values) {
    for (QWidget* control : boundControls(container)) {
        const QString field = dataField(control);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().compare(field, Qt::CaseInsensitive) == 0)
                showValue(control, it.value());
    }
}

QVariantMap collectFields(const QWidget* container) {
    QVariantMap values;
    for (const QWidget* control : boundControls(container))
        values.insert(dataField(control), storedValue(control));
    return values;
}

} // namespace platform
