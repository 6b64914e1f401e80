#include <QApplication>
#include <cstdio>

#include "app/command_line.h"
#include "app/kettrik_app.h"
#include "model/atomic_file.h"

int main(int argc, char** argv) {
    kettrik::FailWritesPastSizeLimit();
    // Answered before any window system is touched, so they work on a console or over ssh.
    QStringList raw;
    for (int i = 1; i < argc; ++i) {
        raw << QString::fromLocal8Bit(argv[i]);
    }
    switch (kettrik::InfoRequestFor(raw)) {
    case kettrik::InfoRequest::Help:
        std::fputs(kettrik::UsageText().toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case kettrik::InfoRequest::Version:
        std::fputs(kettrik::VersionLine().toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case kettrik::InfoRequest::None:
        break;
    }

    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) {
        arguments.removeFirst(); // the program's own name
    }
    return kettrik::CKettrikApp().Run(arguments);
}
