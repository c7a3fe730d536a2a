#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Keymora"));
    QApplication::setOrganizationName(QStringLiteral("Orvane"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Keymora"));
    window.setCentralWidget(new QLabel(QStringLiteral("Keymora"), &window));
    window.resize(820, 460);
    window.show();
    return app.exec();
}
