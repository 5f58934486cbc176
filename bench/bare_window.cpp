// The floor of the whole-program figures: a bare Qt window of the main
// window's size, doing nothing, or (with --tick MS) waking for an empty
// timer as often as the tuner's needle timer does: what that wake alone
// costs on this machine.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setFixedSize(802, 532);
    window.show();
    QTimer tick;
    if (argc == 3 && std::strcmp(argv[1], "--tick") == 0) tick.start(std::atoi(argv[2]));
    return app.exec();
}
