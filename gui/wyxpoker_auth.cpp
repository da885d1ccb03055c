#include "gui/wyxpoker.h"

#include <openssl/crypto.h>

#include <cstring>
#include <string>

#include "gui/broadcaster.h"
#include "gui/lobbymodule.h"
#include "gui/wyxpoker_comm.h"
#include "html/htmlsignal.h"
#include "plib/plog.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commsslsysinfo.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";
const char* const userSection = "User";
const char* const authClientType = "CLI.authClient";
// The lobby module's signal code and the module's own signal code of a changed log-in state.
const int32_t logInChangedCode = 2;

// A plain secret in a short-lived buffer, wiped when it goes (also on every error path).
class WipedText
{
public:
    WipedText() = default;
    ~WipedText() { commGuardWipe(text); }
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;

    PString text;
};

PString& wipe(PString& text)
{
    commGuardWipe(text);
    return text;
}

// The nibble characters of the stored form: '0' + 0..15, that is '0'..'?'.
char nibbleChar(unsigned value)
{
    return static_cast<char>('0' + (value & 15));
}
}

uint32_t AppModule::dateOfBirth = 0;

AppModule::AuthCredentials::~AuthCredentials()
{
    commGuardWipe(password);
}

// Credential codec.

void AppModule::encodeCredential(PString& out, const char* secret)
{
    encodeCredentialUnder(out, secret, userName.c_str());
}

void AppModule::encodeCredentialUnder(PString& out, const char* secret, const char* name)
{
    wipe(out);
    const size_t secretLength = secret ? strlen(secret) : 0;
    const size_t nameLength = strlen(name);
    std::string plain;
    plain.reserve(secretLength + nameLength + 1); // one buffer: no copy is left behind by growing
    plain.append(secret ? secret : "", secretLength).append(name, nameLength);
    PBlock cipher;
    try {
        CommSSLSystemInfo::encryptPassword(cipher, systemInfoList, plain.c_str());
    }
    catch (...) {
        OPENSSL_cleanse(plain.data(), plain.capacity());
        throw;
    }
    OPENSSL_cleanse(plain.data(), plain.capacity());
    std::string text;
    text.reserve(cipher.size() * 2);
    for (size_t i = 0; i < cipher.size(); ++i) {
        const uint8_t byte = cipher.ptr()[i];
        text.push_back(nibbleChar(byte >> 4));
        text.push_back(nibbleChar(byte));
    }
    out.assign(text.c_str());
}

void AppModule::decodeCredential(PString& out, const char* text, const char* name)
{
    if (!name || !*name) {
        wipe(out);
        return;
    }
    if (!text || !*text)
        return;
    const size_t pairs = strlen(text) / 2;
    PBlock cipher;
    uint8_t* bytes = cipher.alloc(pairs);
    for (size_t i = 0; i < pairs; ++i)
        bytes[i] = static_cast<uint8_t>(((text[2 * i] - '0') << 4) + (text[2 * i + 1] - '0'));
    WipedText plain;
    try {
        CommSSLSystemInfo::decryptPassword(plain.text, systemInfoList, cipher.ptr(), cipher.size());
    }
    catch (const PError&) {
        wipe(out);
        return;
    }
    const size_t plainLength = plain.text.length();
    const size_t nameLength = strlen(name);
    if (plainLength < nameLength || strcmp(plain.text.c_str() + plainLength - nameLength, name) != 0) {
        wipe(out);
        return;
    }
    wipe(out);
    out.assignN(plain.text.c_str(), static_cast<ptrdiff_t>(plainLength - nameLength));
}

bool AppModule::isTemporaryPassword(const char* password)
{
    return password && PString::compareIgnoreCaseN(password, "tmp", 3) == 0 && strlen(password) >= 3;
}

// Stored password and user name.

void AppModule::storeEncodedPassword(const char* plainPassword)
{
    const bool keep = storePassword && !isTemporaryPassword(plainPassword) && !encodedPassword.isEmpty();
    setUserIniString(userSection, "PWD", keep ? encodedPassword.c_str() : nullptr);
}

void AppModule::_setPassword(const char* password)
{
    if (!userName.isEmpty())
        encodeCredential(encodedPassword, password);
    else
        wipe(encodedPassword);
    storeEncodedPassword(password);
}

void AppModule::_setUserName(const char* name)
{
    if (name && *name && !userName.isEmpty()) {
        if (!encodedPassword.isEmpty()) {
            WipedText password;
            decodeCredential(password.text, encodedPassword.c_str(), userName.c_str());
            encodeCredentialUnder(encodedPassword, password.text.c_str(), name);
            storeEncodedPassword(password.text.c_str());
        }
        if (!encodedPin.isEmpty()) {
            WipedText pin;
            decodeCredential(pin.text, encodedPin.c_str(), userName.c_str());
            encodeCredentialUnder(encodedPin, pin.text.c_str(), name);
        }
    } else {
        wipe(encodedPassword);
        setUserIniString(userSection, "PWD", nullptr);
        wipe(encodedPin);
    }
    userName.assign(name ? name : "");
    if (!(userFlags & userFlagNameNotRemembered))
        setUserIniString(userSection, "Name", userName.c_str());
}

void AppModule::getAuthData(PString& user, PString& password, PString& pin, CommMsgBody& extra)
{
    if (userName.isEmpty())
        throw PAssert("", sourceName, __LINE__);
    user.assign(userName.c_str());
    decodeCredential(wipe(password), encodedPassword.c_str(), userName.c_str());
    decodeCredential(wipe(pin), encodedPin.c_str(), userName.c_str());
    if (password.isEmpty()) {
        wipe(pin);
        throw PAssert("", sourceName, __LINE__);
    }
    extra.copyFrom(comm->instanceParam);
}

bool AppModule::matchesStoredPassword(const char* password)
{
    PString typed;
    encodeCredential(typed, password);
    return !typed.isEmpty() && typed == encodedPassword;
}

void AppModule::getStoredCredentials(AuthCredentials& out)
{
    out.userName.assign(userName.isEmpty() ? getUserIniString(userSection, "Name", "").c_str() : userName.c_str());
    if (storePassword)
        decodeCredential(wipe(out.password), encodedPassword.c_str(), userName.c_str());
}

// Credentials and guard selection.

bool AppModule::isPasswordMode() const
{
    return &comm->uniformFactory.active() == &comm->passwordFactory;
}

void AppModule::requirePasswordMode(int line) const
{
    if (!isPasswordMode())
        throw PAssert("", sourceName, line);
}

void AppModule::requireTokenMode(int line) const
{
    if (isPasswordMode())
        throw PAssert("", sourceName, line);
}

void AppModule::setAuthCredentials(const AuthCredentials& credentials)
{
    PLog("::setAuth( %s )", credentials.userName.c_str());
    userName.assign(credentials.userName.c_str());
    storePassword = credentials.storePassword;
    _setPassword(credentials.password.c_str());
}

void AppModule::setAuth(const AuthCredentials& credentials)
{
    PLog("setAuth");
    setAuthCredentials(credentials);
    comm->uniformFactory.setActive(comm->passwordFactory);
}

void AppModule::resetAuthServerConnection()
{
    AuthServerConnection& server = comm->authServer;
    if (server.isRegistered())
        getConnectionPool().disconnect(server);
    server.resetAuth();
    server.setAuthCallback(comm->callback);
}

void AppModule::resetPasswordFactory()
{
    comm->passwordFactory.resetAuth();
    comm->passwordFactory.setAuthCallback(&comm->callback);
}

void AppModule::useAuth()
{
    PLog("useAuth");
    resetAuthServerConnection();
    comm->uniformFactory.setActive(comm->passwordFactory);
}

void AppModule::useAuthWithDateOfBirth(uint32_t value)
{
    dateOfBirth = value;
    instanceParamChanged();
    useAuth();
}

void AppModule::setAuthUserName(const char* name, const char*)
{
    PLog("setAuthUserName");
    _setUserName(name);
    requirePasswordMode(__LINE__);
}

void AppModule::setAuthPassword(const char* password)
{
    if (!password)
        throw PAssert("", sourceName, __LINE__);
    PLog("setAuthPassword");
    _setPassword(password);
    // The connections log in again with the new password.
    if (isPasswordMode())
        reconnectAll(nullptr);
}

void AppModule::setAuthPin(const char* pin)
{
    PLog("setAuthPin");
    encodeCredential(encodedPin, pin ? pin : "");
    requirePasswordMode(__LINE__);
}

void AppModule::notifyAuthChanged(const Observable* connection, int32_t code)
{
    LobbyModule& lobby = getLobbyModule();
    lobby.getSignal().postSignal(code, const_cast<Observable*>(connection));
    Broadcaster::instance().notifyAuthConnectionChanged(connection);
}

void AppModule::confirmAuth(const Observable* connection, uint32_t level, bool flag)
{
    if (level == 0)
        return;
    if (flag && !instanceModeBytes[0]) {
        instanceModeBytes[0] = 1;
        instanceParamChanged();
    }
    if (authLevel != 0 && !(level == 1 && authLevel != 1))
        return;
    authLevel = static_cast<int32_t>(level);
    PLog("confirmAuth %u %u", level, flag ? 1u : 0u);
    if (!(userFlags & userFlagNameNotRemembered))
        setUserIniString(userSection, "Name", userName.c_str());
    replayFixUserName();
    notifyAuthChanged(connection, logInChangedCode);
}

void AppModule::wipeCredentials()
{
    setUserIniString(userSection, "PWD", nullptr);
    wipe(encodedPassword);
    wipe(encodedPin);
}

void AppModule::clearAuth(const Observable* connection, int32_t code)
{
    PLog("clearAuth");
    const int32_t oldLevel = authLevel;
    wipeCredentials();
    if (oldLevel == 0)
        return;
    authLevel = 0;
    if (instanceModeBytes[0]) {
        instanceModeBytes[0] = 0;
        instanceParamChanged();
    }
    logInFlags = 0;
    userFlags = 0;
    accountFlags = 0;
    accountFlags64 = 0;
    accountWord3 = 0;
    accountWord4 = 0;
    mailFlags = 0;
    postToModuleSignal(new HtmlSignalMessage(logInChangedCode));
    const bool passwordMode = isPasswordMode();
    resetAuthServerConnection();
    if (passwordMode)
        resetPasswordFactory();
    if (code != 0)
        notifyAuthChanged(connection, code);
}

void AppModule::setTokenLogIn(bool on, const CommMsgBody* body)
{
    logInFlags = on ? (logInFlags | logInFlagToken) : (logInFlags & ~logInFlagToken);
    if (!body)
        return;
    CommMsgParser parser(*body);
    if (parser.parseEnded())
        return;
    uint64_t flags = 0;
    parser.parseUINT64(flags);
    if (flags == userFlags)
        return;
    const uint64_t changed = flags ^ userFlags;
    userFlags = flags;
    Broadcaster::instance().notifyUserFlagsChanged(changed);
}

void AppModule::setPinLogIn(bool on)
{
    logInFlags = on ? (logInFlags | logInFlagPin) : (logInFlags & ~logInFlagPin);
}

void AppModule::setInstanceModeFlag(bool on)
{
    if ((instanceModeBytes[0] != 0) == on)
        return;
    instanceModeBytes[0] = on ? 1 : 0;
    if (on)
        instanceModeBytes[1] = 0;
    instanceParamChanged();
}

// Token mode.

void AppModule::connectAuthServerNow(HtmlSignalInterface& signal, uint32_t requestId)
{
    _CommClientConnectionPool& pool = getConnectionPool();
    LobbyModule& lobby = getLobbyModule();
    resetAuthServerConnection();
    comm->authServer.setReplySignal(signal, requestId);
    pool.connect(comm->authServer, lobby.getServerAddress(LobbyServerKind::logInServer).c_str(),
                 lobby.getServerObject(LobbyServerKind::logInServer).c_str(), authClientType);
}

void AppModule::connectAuthServer(HtmlSignalInterface& signal, uint32_t requestId)
{
    requireTokenMode(__LINE__);
    connectAuthServerNow(signal, requestId);
}

void AppModule::setRsaAuth(HtmlSignalInterface& signal, uint32_t requestId, const AuthCredentials& credentials)
{
    PLog("setRsaAuth");
    setAuthCredentials(credentials);
    comm->uniformFactory.setActive(comm->authServer.getAesGuardFactory());
    connectAuthServer(signal, requestId);
}

void AppModule::useRsaAuth(HtmlSignalInterface& signal, uint32_t requestId)
{
    PLog("useRsaAuth");
    requirePasswordMode(__LINE__);
    resetPasswordFactory();
    comm->uniformFactory.setActive(comm->authServer.getAesGuardFactory());
    connectAuthServer(signal, requestId);
}

void AppModule::reuseRsaAuth(HtmlSignalInterface& signal, uint32_t requestId)
{
    PLog("reuseRsaAuth");
    connectAuthServer(signal, requestId);
}

void AppModule::setRsaUserName(HtmlSignalInterface& signal, uint32_t requestId, const char* name, const char*)
{
    PLog("setRsaUserName");
    _setUserName(name);
    requireTokenMode(__LINE__);
    connectAuthServerNow(signal, requestId);
}

void AppModule::setRsaPassCode(HtmlSignalInterface& signal, uint32_t requestId, const char* text1, const char* text2)
{
    PLog("setRsaPassCode");
    requireTokenMode(__LINE__);
    comm->authServer.setRsaPassCode(signal, requestId, text1, text2);
}

void AppModule::setRsaOneTimePass(HtmlSignalInterface& signal, uint32_t requestId, const char* text1,
                                  const char* text2)
{
    PLog("setRsaOneTimePass");
    requireTokenMode(__LINE__);
    comm->authServer.setRsaOneTimePass(signal, requestId, text1, text2);
}

void AppModule::setRsaLimited(HtmlSignalInterface& signal, uint32_t requestId)
{
    PLog("setRsaLimited");
    requireTokenMode(__LINE__);
    comm->authServer.setRsaLimited(signal, requestId);
}

void AppModule::rqRsaOneTimePass()
{
    PLog("rqRsaOneTimePass");
    requireTokenMode(__LINE__);
    comm->authServer.rqRsaOneTimePass();
}

// Kept hand records.

namespace
{
// The fields of a kept hand record's head, in order; the player's name is the one rewritten.
enum class HeadField
{
    uint32,
    boolean,
    byte,
    int8,
    string,
    playerName,
    uint16,
};
const HeadField handRecordHead[] = {
    HeadField::uint32, HeadField::uint32, HeadField::boolean, HeadField::byte,   HeadField::byte,
    HeadField::byte,   HeadField::byte,   HeadField::byte,    HeadField::uint32, HeadField::uint32,
    HeadField::uint32, HeadField::uint32, HeadField::uint32,  HeadField::int8,   HeadField::string,
    HeadField::playerName, HeadField::uint16, HeadField::string, HeadField::uint32, HeadField::string,
    HeadField::uint32,
};

void copyHeadField(HeadField field, CommMsgParser& in, CommMsgBody& out, const char* name)
{
    switch (field) {
    case HeadField::uint32: {
        uint32_t v;
        in.parseUINT32(v);
        out.composeUINT32(v);
        break;
    }
    case HeadField::boolean: {
        bool v;
        in.parseBOOL(v);
        out.composeBOOL(v);
        break;
    }
    case HeadField::byte: {
        uint8_t v;
        in.parseBYTE(v);
        out.composeBYTE(v);
        break;
    }
    case HeadField::int8: {
        int8_t v;
        in.parseINT8(v);
        out.composeINT8(v);
        break;
    }
    case HeadField::string:
    case HeadField::playerName: {
        const char* v;
        in.parseString(v);
        out.composeString(field == HeadField::playerName ? name : v);
        break;
    }
    case HeadField::uint16: {
        uint16_t v;
        in.parseUINT16(v);
        out.composeUINT16(v);
        break;
    }
    }
}

void copyNestedBodies(CommMsgParser& in, CommMsgBody& out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        CommMsgBody nested;
        in.parseMsgBody(nested);
        out.composeMsgBody(nested);
    }
}
}

void AppModule::rewriteHandRecordName(const CommMsgBody& record, CommMsgBody& out, const char* name)
{
    CommMsgParser in(record);
    int64_t start;
    in.parseINT64(start);
    out.composeINT64(start);

    CommMsgBody head, newHead;
    in.parseMsgBody(head);
    CommMsgParser headIn(head);
    for (HeadField field : handRecordHead)
        copyHeadField(field, headIn, newHead, name);
    if (!headIn.parseEnded()) {
        int64_t last;
        headIn.parseINT64(last);
        newHead.composeINT64(last);
    }
    out.composeMsgBody(newHead);

    uint8_t byteCount;
    in.parseBYTE(byteCount);
    out.composeBYTE(byteCount);
    copyNestedBodies(in, out, byteCount);
    uint32_t count;
    in.parseUINT32(count);
    out.composeUINT32(count);
    copyNestedBodies(in, out, count);

    in.parseBYTE(byteCount);
    out.composeBYTE(byteCount);
    for (uint8_t entry = 0; entry < byteCount; ++entry) {
        for (;;) {
            uint8_t first;
            in.parseBYTE(first);
            out.composeBYTE(first);
            if (first == 0)
                break;
            uint8_t second;
            in.parseBYTE(second);
            out.composeBYTE(second);
        }
    }
}

void AppModule::replayFixUserName()
{
    const char* name = authLevel != 0 ? userName.c_str() : "";
    try {
        forEachKeptHandBody([name](CommMsgBody& record) {
            if (record._size() == 0)
                return;
            CommMsgBody rewritten;
            rewriteHandRecordName(record, rewritten, name);
            record = std::move(rewritten);
        });
    }
    catch (const PError& e) {
        PLog("catch '%s' in replayFixUserName()", e.message());
    }
}

void AppModule::instanceParamChanged()
{
    _composeInstanceParam();
}
