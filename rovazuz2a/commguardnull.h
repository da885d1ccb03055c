#ifndef rovazuz2a_commguardnull_h_included
#define rovazuz2a_commguardnull_h_included

#include "rovazuz2a/commguard.h"

// "NULL": no authentication. The client may send an extra body with its request.
class CommClientNullGuard : public CommClientGuard
{
public:
    static constexpr const char* guardName = "NULL";

    explicit CommClientNullGuard(const CommMsgBody& extra);

    void composeFirstRequest(CommMsgBody& msg) override;
    bool processGranted(CommMsgParser& parser) override;
    void composeGuardNames(CommMsgBody& msg) const override;
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { commGuardWrapPlain(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& parser) override { commGuardUnwrapPlain(out, parser); }

private:
    CommMsgBody extraBody;
};

class _CommClientNullGuardAuth : public CommClientGuardAuth
{
public:
    explicit _CommClientNullGuardAuth(const CommMsgBody& extra) { extraBody.copyFrom(extra); }
    CommMsgBody extraBody;
};

class CommClientNullGuardFactory : public CommClientGuardFactory
{
public:
    // The process-wide factory that the factory server objects bind their own connections to.
    static CommClientNullGuardFactory& instance();

    // The extra body sent with every later request (a copy).
    void setExtraBody(const CommMsgBody& extra) { extraBody.copyFrom(extra); }

    std::unique_ptr<CommClientGuardAuth> createAuth() override;
    void composeGuardNames(CommMsgBody& msg) const override;
    // Serves only "NULL"; null for any other name.
    std::unique_ptr<CommClientGuard> createGuard(const char* name, CommClientGuardAuth* auth) override;

private:
    CommMsgBody extraBody;
};

// Server side of "NULL": hands the client's extra body to the connection's first authorisation
// hook under an empty user name, and grants or refuses as the hook answers.
class CommServerNullGuard : public CommServerGuard
{
public:
    CommServerNullGuard() : CommServerGuard(CommClientNullGuard::guardName) {}

    void processFirstRequest(CommMsgParser& parser) override;
    void processAddRequest(CommMsgParser& parser) override;
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { commGuardWrapPlain(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& parser) override { commGuardUnwrapPlain(out, parser); }
    bool processAuthResult(uint16_t errCode, const char* errText, const CommMsgBody* body) override;
    void sendAuthResult(uint16_t errCode, const char* errText, const CommMsgBody* body) override;

protected:
    // A guard of another name that checks its own first request but wraps user messages and
    // answers the authorisation as this one does.
    explicit CommServerNullGuard(const char* name) : CommServerGuard(name) {}
};

class CommServerNullGuardFactory : public CommServerGuardFactory
{
public:
    // The process-wide factory of the factory server objects' connection factories.
    static CommServerNullGuardFactory& instance();

    // A NULL guard at the first offered name "NULL"; null when there is none.
    std::unique_ptr<CommServerGuard> createGuard(const std::vector<const char*>& names,
                                                 CommServerConnectionFactory* connectionFactory) override;
};

#endif
