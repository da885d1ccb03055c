#ifndef gui_tests_authtestconnection_h_included
#define gui_tests_authtestconnection_h_included

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gui/authserverconn.h"
#include "tools/kestrunefarm/authechoobject.h"

// The test stand-in of an authenticated connection of a later subsystem: it talks to the echo
// object and records its hooks as "<hook> <values>".
class AuthTestConnection : public AuthClientConnection
{
public:
    using Record = std::vector<std::string>;

    // guards: null takes the application module's.
    AuthTestConnection(Record& record_, std::string address_, CommClientGuardFactory* guards = nullptr)
        : AuthClientConnection(guards), record(record_), address(std::move(address_))
    {
    }

    // What the hooks answer.
    bool admit = true;
    bool keepIdle = false;
    bool waitCodes = false;
    std::vector<uint32_t> limitedIds; // sorted

    const char* className() const override { return "AuthTestConnection"; }
    const char* serverAddress() override { return address.c_str(); }
    const char* serverObject() override { return AuthEchoObject::objectName; }
    const char* connectionType() override { return AuthEchoObject::connectionType; }
    bool ownerFlag() override { return false; }

    bool admitLogInPrompt(ConnectionCredentials mode) override
    {
        record.push_back("admit " + std::to_string(static_cast<uint32_t>(mode)));
        return admit;
    }
    bool limitedMessageIds(const uint32_t*& begin, const uint32_t*& end) override
    {
        if (limitedIds.empty())
            return false;
        begin = limitedIds.data();
        end = begin + limitedIds.size();
        return true;
    }
    void OnConnectionEstablished() override
    {
        record.push_back("established, pending " + std::to_string(pendingMessageCount()));
    }
    void OnConnected() override
    {
        record.push_back("connected");
        AuthClientConnection::OnConnected();
    }
    void OnDisconnected() override { record.push_back("disconnected"); }
    void OnClosed(int32_t code, const char* message) override
    {
        record.push_back("closed " + std::to_string(code) + " '" + (message ? message : "") + "'");
        AuthClientConnection::OnClosed(code, message);
    }
    bool waitForReconnect(int32_t code) override
    {
        record.push_back("wait? " + std::to_string(code));
        return waitCodes;
    }
    void OnLimited(uint32_t msgId) override { record.push_back("limited " + std::to_string(msgId)); }
    void confirmLogIn(uint32_t state, bool flag) override
    {
        record.push_back("confirm " + std::to_string(state) + (flag ? " 1" : " 0"));
        AuthClientConnection::confirmLogIn(state, flag);
    }

    // A direct post of the echo request.
    bool postEcho(const std::string& text, uint16_t closeCode = 0, const char* closeText = "")
    {
        CommMsgBody body;
        body.composeString(text.c_str()).composeUINT16(closeCode).composeString(closeText);
        return postMessage(AuthEchoObject::MSG_AUTH_ECHO, body);
    }

protected:
    bool keepWhenIdle() override { return keepIdle; }
    void onIdle() override { record.push_back("idle"); }
    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        if (sessionCount() == 0 && msgId == AuthEchoObject::MSG_AUTH_ECHO_REPLY) {
            const char* text;
            CommMsgParser(body).parseString(text);
            record.push_back(std::string("direct reply ") + text);
            return;
        }
        AuthClientConnection::processMessage(msgId, body);
    }

private:
    Record& record;
    std::string address;
};

// The echo request as a session: a keyed name, and a close asked of the server for its first sends.
class AuthEchoSession : public AuthClientConnection::Session
{
public:
    AuthEchoSession(AuthTestConnection::Record& record_, std::string text_, uintptr_t key_ = 0,
                    uint16_t closeCode_ = 0, int closesLeft_ = 0)
        : record(record_), text(std::move(text_)), keyValue(key_), closeCode(closeCode_), closesLeft(closesLeft_)
    {
    }
    ~AuthEchoSession() override { record.push_back("destroyed " + text); }

    uintptr_t key() const override { return keyValue; }
    bool send(AuthClientConnection& connection) override
    {
        const uint16_t code = closesLeft > 0 ? closeCode : 0;
        if (closesLeft > 0)
            --closesLeft;
        CommMsgBody body;
        body.composeString(text.c_str()).composeUINT16(code).composeString("closed by the test");
        const bool sent = connection.postSessionMessage(*this, AuthEchoObject::MSG_AUTH_ECHO, body);
        record.push_back((sent ? "send " : "refused ") + text);
        return sent;
    }
    bool processMessage(AuthClientConnection&, uint32_t msgId, const CommMsgBody& body) override
    {
        if (msgId == AuthEchoObject::MSG_AUTH_ECHO_REPLY) {
            const char* answered;
            CommMsgParser(body).parseString(answered);
            record.push_back(std::string("reply ") + answered);
        }
        return false;
    }

private:
    AuthTestConnection::Record& record;
    std::string text;
    uintptr_t keyValue;
    uint16_t closeCode;
    int closesLeft;
};

#endif
