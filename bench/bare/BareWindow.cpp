// The start's comparison: an empty Qt Widgets window in a program of its own, which links Qt Widgets
// and nothing else (Qt Gui and Core come with it). It is set up as the desk's start sets up its
// application, shown at 800 x 600 and left the moment it has been painted, so a whole process of it
// is what any Qt Widgets program pays to put a window on the screen.
#include <QApplication>
#include <QWidget>
#include <cstdlib>

namespace {

class EmptyWindow : public QWidget {
public:
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override { painted = true; }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    EmptyWindow window;
    window.resize(800, 600);
    window.show();
    for (int i = 0; i < 2 && !window.painted; ++i)
        QCoreApplication::processEvents();
    std::_Exit(window.painted ? 0 : 1); // the figure is taken: no teardown to wait for
}
