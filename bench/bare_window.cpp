// The floor of the whole-program figures: a bare Qt window of the main
// window's size, doing nothing.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setFixedSize(802, 532);
    window.show();
    return app.exec();
}
