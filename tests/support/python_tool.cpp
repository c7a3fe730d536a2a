/*
 * Starts a tool from the test tools folder under the configured python3, with KEYMORA_OPENSSL
 * added to the inherited environment, feeds it any input and collects its output, error text, exit
 * code and JSON. problem() then turns a failed run into a message.
 */
#include "support/python_tool.h"

#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Ten seconds for python3 to start, also used to wait after killing a late tool.
constexpr int kStartMilliseconds = 10000;
// Two minutes, the limit that problem() reports.
constexpr int kFinishMilliseconds = 120000;

} // namespace

std::string PythonToolRun::problem() const
{
    if (!started)
        return "python3 (" KEYMORA_PYTHON3 ") could not be started";
    if (timedOut)
        return "the tool was still running after two minutes";
    if (ok())
        return {};
    const std::string status =
        exitCode < 0 ? std::string("the tool crashed") : "the tool exited with " + std::to_string(exitCode);
    return status + ": " + err.toStdString();
}

PythonToolRun runPythonTool(const QString& tool, const QStringList& args, const QByteArray& input)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KEYMORA_OPENSSL"), QStringLiteral(KEYMORA_OPENSSL));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KEYMORA_PYTHON3),
                  QStringList{QStringLiteral(KEYMORA_TEST_TOOLS_DIR "/") + tool} + args);

    PythonToolRun run;
    if (!process.waitForStarted(kStartMilliseconds))
        return run;
    run.started = true;
    if (!input.isEmpty())
        process.write(input);
    // Closed even without input, so a tool reading standard input sees its end instead of waiting
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(kFinishMilliseconds)) {
        run.timedOut = true;
        process.kill();
        process.waitForFinished(kStartMilliseconds);
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // A crash gives -1, which ok() rejects.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.json = QJsonDocument::fromJson(run.out).object();
    return run;
}
