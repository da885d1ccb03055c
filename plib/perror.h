#ifndef plib_perror_h_included
#define plib_perror_h_included

#include <atomic>
#include <cstdint>

#include "plib/pstring.h"

// The system's exceptions: thrown by value, caught by reference. Every construction is reported
// to the process-wide callback (the log installs one), whether or not the error is caught later.
// The kinds add no fields; they exist so that handlers can catch by kind.
class PError
{
public:
    // Receives the text of every error constructed, possibly from many threads at once.
    class Callback
    {
    public:
        virtual void report(const char* message) = 0;
        virtual ~Callback() = default;
    };

    explicit PError(const char* message);
    PError(const PError& other) = default;
    PError(PError&& other) noexcept = default;
    PError& operator=(const PError& other) = default;
    PError& operator=(PError&& other) noexcept = default;
    ~PError() = default;

    // "" when empty.
    const char* message() const { return msg.c_str(); }

    // Installs a callback (the base library takes ownership), destroying the previous one; null
    // removes it. Errors raised inside report() on the same thread are not reported again. A report already running on another thread finishes with the callback it
    // started with, which is destroyed when that report returns.
    static void setCallback(Callback* callback);

    static std::atomic<uint32_t> exceptionCount;     // PFatalError constructed from a message
    static std::atomic<uint32_t> memoryFailureCount; // PSystemMemoryError constructed
    static std::atomic<uint32_t> assertCount;        // PAssert constructed

protected:
    struct Compose
    {
    };
    // For kinds that compose their text: starts empty, reports nothing yet.
    explicit PError(Compose) {}
    void _report() const;

    PString msg;
};

class PInternalError : public PError
{
public:
    explicit PInternalError(const char* message) : PError(message) {}

protected:
    explicit PInternalError(Compose c) : PError(c) {}
};

class PParserError : public PInternalError
{
public:
    using PInternalError::PInternalError;
};

// "Assertion failed: <condition>, file <file>, line <line>"
class PAssert : public PInternalError
{
public:
    PAssert(const char* condition, const char* file, int line);
};

// A failed check: throws PAssert with an empty condition text.
#define PASSERT(cond)                                                                                          \
    do {                                                                                                       \
        if (!(cond))                                                                                           \
            throw PAssert("", __FILE__, __LINE__);                                                             \
    } while (0)

// "<message>: <strerror> (<n>=0x<N>)" or "<message>: <detail>"
class PSystemError : public PInternalError
{
public:
    PSystemError(const char* message, int errNo);
    PSystemError(const char* message, const char* detail);

    // "<strerror> (<n>=0x<N>)" into / onto out.
    static void errnoText(PString& out, int errNo);
    static void appendErrnoText(PString& out, int errNo);
};

class PHostNameError : public PSystemError
{
public:
    PHostNameError(const char* message, const char* detail) : PSystemError(message, detail) {}
};

class PFatalError : public PInternalError
{
public:
    explicit PFatalError(const char* message);

protected:
    explicit PFatalError(Compose c) : PInternalError(c) {}
};

// "<message>: 0x<count in upper-case hexadecimal>"
class PSystemMemoryError : public PFatalError
{
public:
    PSystemMemoryError(const char* message, uint64_t count);
};

class PSSLError : public PInternalError
{
public:
    using PInternalError::PInternalError;
};

class _CommClientThreadError : public PInternalError
{
public:
    using PInternalError::PInternalError;
};

class _CommSmtpMailTransError : public PInternalError
{
public:
    using PInternalError::PInternalError;
};

class _CommSubscrDataError : public PInternalError
{
public:
    using PInternalError::PInternalError;
};

class _CommSimpleThreadError : public PInternalError
{
public:
    using PInternalError::PInternalError;
};

class UpdateError : public PError
{
public:
    using PError::PError;
};

class UpdateFatalError : public UpdateError
{
public:
    using UpdateError::UpdateError;
};

class PI18NError : public PError
{
public:
    using PError::PError;
};

// A handler run on error paths; constructing one unblocks SIGUSR1 for the calling thread.
class PErrorHandler
{
public:
    PErrorHandler();
    virtual ~PErrorHandler() = default;
    virtual void handle() = 0;
    // Runs handle() and swallows whatever it throws.
    void invoke();
};

// Ends a library's internal abort path (where the library lets the program supply it) by throwing
// PInternalError "abort() called" instead of ending the process. Never installed as the libc abort.
[[noreturn]] void plibAbortHandler();

#endif
