#include "gui/authserverconn.h"

#include <cstring>

#include "gui/commclientprocessor.h"
#include "gui/i18n/i18n_str.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"
#include "rovazuz2a/commguard.h"

namespace
{
const char* const sourceName = "gui/AuthServerConn.cpp";
const uint8_t keyMaterialVersion = 1;
// The connectivity box: the error icon.
const uint32_t connectivityBoxStyle = 16;

// The answers that go to the waiting receiver, with their log lines.
struct AnswerRow
{
    uint32_t msgId;
    const char* received;
    const char* error;
};
const AnswerRow answerRows[] = {
    {AuthServerConnection::MSG_2, "-> MSG_2", "MSG_2 error %i '%s'"},
    {AuthServerConnection::MSG_4, "-> MSG_4", "MSG_4 error %i '%s'"},
    {AuthServerConnection::MSG_6, "-> MSG_6", "MSG_6 error %i '%s'"},
};

const AnswerRow* findAnswer(uint32_t msgId)
{
    for (const AnswerRow& row : answerRows)
        if (row.msgId == msgId)
            return &row;
    return nullptr;
}
}

AuthServerConnection::AuthServerConnection() : CommClientConnection(rsaFactory), replySignal(nullSignal())
{
    tokenFactory.setLinkEncrypted(true);
}

AuthServerConnection::~AuthServerConnection()
{
    clearReplySignal();
    if (auto* own = dynamic_cast<_CommClientConnectionPool*>(pool))
        own->cancelQueued(this);
}

void AuthServerConnection::setAuthCallback(CommClientAuthCallback& callback)
{
    rsaFactory.setAuthCallback(&callback);
    aesFactory.setAuthCallback(&callback);
    tokenFactory.setAuthCallback(&callback);
}

void AuthServerConnection::resetAuth()
{
    rsaFactory.resetAuth();
    aesFactory.resetAuth();
    tokenFactory.resetAuth();
}

void AuthServerConnection::setReplySignal(HtmlSignalInterface& signal, uint32_t replyId_)
{
    if (replySignal != &signal) {
        htmlDetachReference(replySignal);
        htmlAttachReference(replySignal, &signal);
    }
    replyId = replyId_;
}

void AuthServerConnection::clearReplySignal()
{
    htmlDetachReference(replySignal);
    replySignal = nullSignal();
    replyId = 0;
}

void AuthServerConnection::requireAttached() const
{
    if (!isRegistered())
        throw PAssert("", sourceName, __LINE__);
}

void AuthServerConnection::send(uint32_t msgId, CommMsgBody& body, const char* logLine)
{
    post(msgId, body);
    PLog("%s", logLine);
}

void AuthServerConnection::setRsaPassCode(HtmlSignalInterface& signal, uint32_t id, const char* passCode,
                                          const char* tokenCode)
{
    requireAttached();
    setReplySignal(signal, id);
    CommMsgBody body;
    body.composeString(passCode).composeString(tokenCode);
    send(MSG_1, body, "<- MSG_1");
}

void AuthServerConnection::setRsaOneTimePass(HtmlSignalInterface& signal, uint32_t id, const char* pin,
                                             const char* oneTimePass)
{
    requireAttached();
    setReplySignal(signal, id);
    CommMsgBody body;
    body.composeString(oneTimePass).composeString(pin);
    send(MSG_3, body, "<- MSG_3");
}

void AuthServerConnection::setRsaLimited(HtmlSignalInterface& signal, uint32_t id)
{
    requireAttached();
    setReplySignal(signal, id);
    CommMsgBody body;
    send(MSG_5, body, "<- MSG_5");
}

void AuthServerConnection::rqRsaOneTimePass()
{
    requireAttached();
    CommMsgBody body;
    send(MSG_23, body, "<- MSG_23");
}

void AuthServerConnection::deliver(std::unique_ptr<AuthServerReply> reply)
{
    HtmlSignalReference target = nullSignal();
    htmlAttachReference(target, replySignal);
    if (target->postSignal(static_cast<int32_t>(replyId), reply.get()))
        reply.release();
    htmlDetachReference(target);
    clearReplySignal();
}

void AuthServerConnection::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    try {
        CommMsgParser parser(body);
        if (findAnswer(msgId))
            onAnswer(msgId, parser);
        else if (msgId == MSG_7)
            onKeyMaterial(parser);
        else if (msgId == MSG_24)
            onOneTimePassSent(parser);
        else
            PLog("unexpected AuthServerConnection message 0x%x", msgId);
    }
    catch (const PError& e) {
        PLog("catch '%s' in AuthServerConnection::processMessage(0x%x)", e.message(), msgId);
    }
}

void AuthServerConnection::onAnswer(uint32_t msgId, CommMsgParser& parser)
{
    const AnswerRow& row = *findAnswer(msgId);
    PLog("%s", row.received);
    auto reply = std::make_unique<AuthServerReply>();
    uint16_t code = 0;
    parser.parseUINT16(code);
    if (code != 0) {
        parser.parseStringP(reply->text);
        PLog(row.error, static_cast<int>(code), reply->text.c_str());
    }
    reply->code = code;
    deliver(std::move(reply));
}

void AuthServerConnection::onKeyMaterial(CommMsgParser& parser)
{
    PLog("-> MSG_7");
    uint8_t version = 0;
    parser.parseBYTE(version);
    if (version != keyMaterialVersion)
        throw PAssert("", sourceName, __LINE__);
    CommMsgBody rsa, aes, token;
    parser.parseMsgBody(rsa).parseMsgBody(aes).parseMsgBody(token);
    CommMsgParser rsaParser(rsa), aesParser(aes), tokenParser(token);
    rsaFactory.setServerAuthData(rsaParser);
    aesFactory.setServerAuthData(aesParser);
    tokenFactory.setServerAuthData(tokenParser);
}

void AuthServerConnection::onOneTimePassSent(CommMsgParser& parser)
{
    PLog("-> MSG_24");
    uint16_t code = 0;
    PString text, destination;
    parser.parseUINT16(code);
    if (code != 0)
        parser.parseStringP(text);
    else
        parser.parseStringP(destination);
    AppModule::instance().clearAuth(nullptr, 0);
    if (code != 0) {
        PLog("MSG_24 error %i '%s'", static_cast<int>(code), text.c_str());
        return;
    }
    const size_t length = destination.length();
    const char* shown = destination.c_str() + (length > 3 ? length - 3 : 0);
    PString message;
    i18nFormat(message, i18nCurrentLocale, CliMsgId("TXTCLI_XbXOne_time_passwordX_bX_has_b_ELL"), shown);
    AppModule::instance().report(CliMsgIdOrString::literal(message.c_str()), "TXTCLI_RSA_One_Time_Password",
                                 DialogParentReference(), 0, 0);
}

void AuthServerConnection::connected(const CommMsgBody*)
{
    PLog("AuthServer connected");
    HtmlSignalReference target = nullSignal();
    htmlAttachReference(target, replySignal);
    target->postSignal(static_cast<int32_t>(replyId), nullptr);
    htmlDetachReference(target);
    clearReplySignal();
}

bool AuthServerConnection::closed(int errCode, const char* errMsg, const CommMsgBody* errBody)
{
    PLog("AuthServerConnection::closedOrDisconnected %d, '%s'", errCode, errMsg ? errMsg : "");
    if (errCode == closeCodeKeep)
        return true;
    if (auto* own = dynamic_cast<_CommClientConnectionPool*>(pool))
        own->disconnect(*this);
    else if (pool)
        pool->disconnect(*this);
    if (errCode == closeCodeFatal) {
        // The box ends the application when it is closed; the receiver keeps waiting until then.
        AppModule::instance().showBlockingMsgBox("TXTCLI_A_communication_problem_has_be_ELL_1",
                                                 "TXTCLI_Connectivity_Error", connectivityBoxStyle);
        return false;
    }
    auto reply = std::make_unique<AuthServerReply>();
    reply->code = errCode;
    reply->text.assign(errMsg ? errMsg : "");
    if (errBody) {
        reply->body = std::make_unique<CommMsgBody>();
        reply->body->copyFrom(*errBody);
    }
    deliver(std::move(reply));
    return true;
}
