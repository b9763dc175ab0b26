// The program's main block. Until the main window exists this opens an empty window with the
// program's title, so that the build and the run script have something to start.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("ICO to BMP");
    window.resize(566, 302);
    window.show();
    return app.exec();
}
