#pragma once

#include <QString>

#include <cstdio>

// deskagent --store-credentials EMAIL: remembers an account for automatic sign-in, the way the
// sign-in window does with "Sign me in automatically" ticked. The password comes only from
// standard input (its first line), never from the command line or the environment, where other
// users' tools could read it.
class CredentialsCommand {
public:
    // Returns the process's exit code: 0 stored, 1 not stored, 2 no password given.
    static int run(const QString& email, std::FILE* input = stdin, std::FILE* errors = stderr);

private:
    static QString readPassword(std::FILE* input, std::FILE* errors);
};
