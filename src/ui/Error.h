// A failure, reported where it happens: Error("GameController", "ExecAI", "side-second-try-null").
// Constructing one reports it (event log and stderr now; an error report and the
// "Sorry, error occurred" toast once those exist). The caller then goes on.
#pragma once

#include <string>

namespace quenlit {

class Error {
public:
    Error(std::string script, std::string method, std::string message);

    const std::string& script() const { return mScript; }
    const std::string& method() const { return mMethod; }
    const std::string& message() const { return mMessage; }

private:
    std::string mScript, mMethod, mMessage;
};

}  // namespace quenlit
