/*
 * Drives a child through QProcess, blocking the caller until it ends or a time limit passes.
 */
#pragma once
// Runs a program to completion and captures its exit status and output.

#include <QProcess>
#include <QStringList>
#include <string>
#include <vector>

struct TProgramResult {
    // Stays -1 when the child fails to start, times out or crashes; only a crash still fills Out
    // and Err.
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

inline TProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& workDir = {}, int timeoutMs = 60000) {
    QProcess p;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    if (!workDir.empty()) p.setWorkingDirectory(QString::fromStdString(workDir));
    p.start(QString::fromStdString(program), list);
    TProgramResult r;
    if (!p.waitForStarted(10000)) return r;
    // Gives a child that reads standard input an end of file, so it doesn't wait there until the
    // timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits for the killed child to end before p is destroyed.
        p.waitForFinished();
        return r;
    }
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput().toStdString();
    r.Err = p.readAllStandardError().toStdString();
    return r;
}
