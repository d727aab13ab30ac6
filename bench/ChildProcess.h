#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

// Runs work in a child process of its own, so that its time and peak memory are its alone, and
// returns the line of figures it wrote to out (empty when it crashed).
inline QByteArray RunInChild(const std::function<void(int out)> &work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        work(pipeEnds[1]);
        _exit(0);
    }
    close(pipeEnds[1]);
    char buffer[128] = {};
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer - 1);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return QByteArray(buffer, std::max<ssize_t>(got, 0));
}
