#pragma once
// The base of the program's windows. Positions and sizes are typed in twips as the window tables
// give them (15 twips to a pixel at 96 dpi). Each window exists once and is loaded, shown, hidden
// and unloaded by its name; controls are found by their name (objectName). A window whose title bar
// has no minimise box (its flags leave out WindowMinimizeButtonHint) does not stay minimised, whoever
// minimises it; a click on a disabled window brings back, from minimised too, the window it owns
// that was in use.
//
// Reactions: connect a control's *change* signal (QCheckBox::toggled, QLineEdit::textChanged,
// QComboBox::currentIndexChanged, ...) so a value set from code runs the reaction as a user's
// change would, and setting the value the control already holds runs nothing.
#include <QPointer>
#include <QRect>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QComboBox;

namespace platform {

class DataControl;

constexpr int kTwipsPerPixel = 15;
constexpr int twipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}
constexpr int pixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

// Places a widget from twips relative to its parent.
void placeTwips(QWidget* widget, int left, int top, int width, int height);

class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(const QString& name, QWidget* parent = nullptr);
    ~Form() override;

    // Window position and size in twips (the frame's outer rectangle, as the window tables give it).
    void setTwipsGeometry(int left, int top, int width, int height);
    int leftTwips() const;
    int topTwips() const;
    int widthTwips() const;
    int heightTwips() const;
    void moveTwips(int left, int top);
    void resizeTwips(int width, int height);

    QWidget* control(const QString& name) const;
    template <class T> T* control(const QString& name) const { return qobject_cast<T*>(control(name)); }

    // Makes the window the active one (as a click on it would); runs the activation reaction when it
    // comes from another window of the program or at its first show.
    void activate();

    // The window that owns this one while it is shown: the window system keeps an owned window above
    // its owner, and a window that its code has not placed opens centred on it. Without an owner set
    // here, the window that was active when it is shown owns it (when visible). A window never owns
    // itself or one of its owners.
    void setOwner(QWidget* owner);
    QWidget* owner() const { return m_owner; }

protected:
    // Runs once, when the window is loaded by name (after construction).
    virtual void onLoad() {}
    // Runs when the window becomes the active window at its first show or coming back from another
    // window of the program; never when one of its own message or input boxes closes.
    virtual void onActivate() {}
    // Runs when the window is unloaded; return false to refuse the unload.
    virtual bool onQueryUnload() { return true; }
    virtual void onUnload() {}

    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend class Forms;
    void runActivation();
    void applyFrame(const QRect& frame);
    // Runs the unload reactions (asking onQueryUnload first when askFirst); false when refused.
    bool unloadSelf(bool askFirst);
    void takeOwner();
    void passActivation();
    // Back from minimised when its title bar has no minimise box.
    void comeBack();
    bool m_loaded = false;
    bool m_ownedByRegistry = false; // created by Forms::load, so destroyed at unload
    bool m_unloading = false;
    // The frame asked for before the first show, applied again once the frame margins are known.
    std::optional<QRect> m_pendingFrame;
    // Set once the window's code gives it a position; such a window is not centred on its owner.
    bool m_placed = false;
    QPointer<QWidget> m_owner;
};

// Makes `window` (a top-level widget) owned by `owner`'s window at the window system's level: it stays
// above it. Neither widget becomes the other's child, so neither is deleted, disabled or hidden with
// the other. A null owner, or one that is not visible, leaves the window on its own.
void setWindowOwner(QWidget* window, QWidget* owner);
// The window that owns `window`'s window, or nullptr.
QWidget* windowOwner(const QWidget* window);
// Moves the top-level `window` so that it is centred on `owner`'s frame, within the owner's screen.
void centreOnOwner(QWidget* window, const QWidget* owner);

// The registry of windows by name.
class Forms {
public:
    using Factory = std::function<Form*()>;
    static void registerForm(const QString& name, Factory factory);

    // The window, loading it (construct + onLoad) when it is not loaded. Nullptr for an unknown name.
    static Form* load(const QString& name);
    template <class T> static T* load(const QString& name) { return qobject_cast<T*>(load(name)); }
    // The window when loaded, else nullptr.
    static Form* find(const QString& name);
    template <class T> static T* find(const QString& name) { return qobject_cast<T*>(find(name)); }
    static bool isLoaded(const QString& name);
    static Form* show(const QString& name); // loads when needed
    static void hide(const QString& name);
    // Runs onQueryUnload/onUnload and destroys the window; false when it refused.
    static bool unload(const QString& name);
    static void unloadAll();
    // Every window unloaded and every registration forgotten, as at the start of the program.
    static void reset();
    // The window of the program that was last active (message and input boxes do not count).
    static Form* activeForm();
};

// Key-press hook: handler receives the typed character's code (Unicode) and may set it to 0 to
// cancel the key or to another code to replace it. Pasted text goes through the handler one
// character at a time. Keys that type no character (arrows, Delete) pass untouched.
using KeyPressHandler = std::function<void(int& keyAscii)>;
void setKeyPressHandler(QWidget* box, KeyPressHandler handler);

// A locked box or combo keeps focus and selection but refuses input.
void setLocked(QWidget* control, bool locked);
bool isLocked(const QWidget* control);

// ---- Controls bound to fields
//
// A control names the database field it shows (its tag) and the kind of value the field holds; the
// window's bound controls are loaded from a row and collected back in one pass, each kind converted
// the same way everywhere:
//   Text    the text as it stands; collected without surrounding blanks.
//   Date    stored ISO, shown "dd/mm/yyyy" (a stored text that is no ISO date is shown as it
//           stands); an empty or unreadable text is collected as Null.
//   Amount  shown "1.234,56"; collected rounded to the cent, an empty or unreadable text as Null.
//   Boolean a tick box: ticked when the field is neither Null nor 0; collected as 1 or 0.
// Text boxes, multi-line boxes and combo boxes take Text, Date and Amount; tick boxes Boolean.
enum class FieldKind { Text, Date, Amount, Boolean };

void bindField(QWidget* control, const QString& field, FieldKind kind = FieldKind::Text);
void setDataField(QWidget* control, const QString& field); // a Text field
QString dataField(const QWidget* control);
FieldKind fieldKind(const QWidget* control);

// The bound controls inside `container` (at any depth), in creation order.
QList<QWidget*> boundControls(const QWidget* container);
// Every bound control is emptied (unticked), then given its field's value; a Null or missing field
// leaves it empty.
void loadFields(QWidget* container, const QSqlRecord& row);
// The same load from a data control's current row, for a window that loads a row at every move:
// the bound controls are found and matched to the control's columns once, then again only when the
// columns change, and each value is read by position. Bind the controls before the first load.
class BoundFields {
public:
    explicit BoundFields(QWidget* container) : m_container(container) {}
    void load(const DataControl& row);

private:
    QWidget* m_container;
    QSqlRecord m_fields;                                    // the columns the controls were matched to
    std::vector<std::pair<QPointer<QWidget>, int>> m_boxes; // control, column (-1: none)
    bool m_matched = false;
};
// Only the fields named in `values` (stored form) are set; the other controls keep what they show.
void setFields(QWidget* container, const QVariantMap& values);
// The stored form of every bound control's value, by field.
QVariantMap collectFields(const QWidget* container);

// The text of a text box, multi-line box or combo box; setting it fires the box's change reaction.
QString controlText(const QWidget* control);
void setControlText(QWidget* control, const QString& text);

// The amount kind's conversions, in one place: a stored amount as shown, and a typed amount as
// stored (rounded to the cent; nothing for an empty or unreadable text).
QString amountText(const QVariant& stored);
std::optional<QVariant> amountToStore(const QString& typed);

} // namespace platform
