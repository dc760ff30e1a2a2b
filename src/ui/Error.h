// A failure, reported where it happens: Error("GameController", "ExecAI", "side-second-try-null").
// Constructing one reports it: a line on stderr and in the harness log, an error report
// posted to the maker's endpoint (kept for later when it cannot go), and the short toast
// "Sorry, error occurred". It never throws; the caller then goes on.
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
