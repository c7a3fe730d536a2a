#pragma once

// Runs one of the independent tools in tests/tools (Python's plistlib and hashlib with the
// openssl command, sharing no code with ours) and collects what it printed.
//
// - The tool runs under the python3 found when the build was configured, with
//   KEYMORA_OPENSSL in its environment naming the openssl command. No shell is involved:
//   the arguments reach the tool as they are. `input` is written to its standard input,
//   which is then closed.
// - A python3 that cannot be started answers started == false; the tests that can do
//   without the tool skip then. A tool that crashes answers exitCode -1; one still running
//   after two minutes is killed and answers exitCode -1 too.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <string>

struct PythonToolRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1; // the tool's exit code; -1 when it did not end normally
    QByteArray out;
    QByteArray err;
    QJsonObject json; // `out` read as a JSON object; empty when it is not one

    bool ok() const { return exitCode == 0; }
    // Why the run did not succeed, for a failure message; empty when it did.
    std::string problem() const;
};

// Runs tests/tools/`tool` (a file name such as "kymo_tool.py") with `args`.
PythonToolRun runPythonTool(const QString& tool, const QStringList& args, const QByteArray& input = {});
