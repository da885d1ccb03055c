#ifndef gui_clipersistentstorage_h_included
#define gui_clipersistentstorage_h_included

#include <cstdint>
#include <functional>
#include <vector>

class CommMsgBody;
class Observable;

// The client options that follow the user from machine to machine: kept by the server under
// options id 200 and copied to user.ini (block "Storage"/"Local") so that they are known before the
// log-in. The stored body is a reserved nested body, then a nested body holding the local value
// (UINT32; the puzzle mode's onboarding stage). Main thread only.
class CliPersistentStorage
{
public:
    static constexpr uint32_t optionsId = 200;
    static constexpr const char* section = "Storage";
    static constexpr const char* key = "Local";

    // The storage, read from user.ini on first use. refresh: ask the server for its copy; a request
    // asked for while logged out waits for a call that finds the user logged in.
    static CliPersistentStorage& instance(bool refresh);
    // The storage goes (the end of the process or of the module whose user.ini it read): a reply
    // that arrives later finds none.
    static void destroyInstance();

    virtual ~CliPersistentStorage();
    CliPersistentStorage(const CliPersistentStorage&) = delete;
    CliPersistentStorage& operator=(const CliPersistentStorage&) = delete;

    uint32_t localValue() const { return value; }
    // A new value is told to the observers at once, then written to user.ini and sent to the server.
    void setLocalValue(const Observable* sender, uint32_t newValue);
    // The server's copy: written to user.ini, then applied; observers hear of a new value last.
    virtual void store(const CommMsgBody& body);

private:
    using DeferredCalls = std::vector<std::function<void()>>;

    CliPersistentStorage();
    // Parse errors are logged and keep what was read; with deferred calls a new value is announced
    // through them.
    void parse(const CommMsgBody& body, DeferredCalls* deferred);
    void save();

    uint32_t value = 0;
};

#endif
