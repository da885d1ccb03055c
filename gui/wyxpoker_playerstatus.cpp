#include "gui/broadcaster.h"
#include "gui/lobbymodule.h"
#include "gui/playerstatusreply.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"

namespace
{
// Tells the lobby that the offer flags of the current user account are new.
constexpr int32_t lobbySignalOfferFlags = 26;

// Stores the new value; the changed bits, 0 when nothing changed.
template<class Word>
Word changeWord(Word& word, Word value)
{
    const Word changed = word ^ value;
    word = value;
    return changed;
}

void storeOfferFlags(const PlayerStatusBlock& block)
{
    bool* const flags[4] = {&currentUserAccount.promoCodeOffered, &currentUserAccount.securityQuestionsOffered,
                            &currentUserAccount.securityQuestionsLocked, &currentUserAccount.offerFlag4};
    for (int i = 0; i < 4; ++i)
        *flags[i] = (block.clientFlags & PlayerStatusBlock::offerFlagBits[i]) != 0;
    AppModule::getLobbyModule().postSignal(lobbySignalOfferFlags, nullptr);
}
} // namespace

void AppModule::applyPlayerStatusBlock(const PlayerStatusBlock& block)
{
    using Block = PlayerStatusBlock;
    UserAccount& account = currentUserAccount;
    struct Step
    {
        Block::Field field; // the step runs once this field has been read
        void (*apply)(AppModule& module, const Block& block, UserAccount& account);
    };
    static const Step steps[] = {
        {Block::clientFlagsField,
         [](AppModule&, const Block& b, UserAccount&) {
             if (b.hasClientFlags)
                 storeOfferFlags(b);
         }},
        {Block::w1Field,
         [](AppModule& m, const Block& b, UserAccount&) {
             if (const uint32_t changed = changeWord(m.logInFlags, b.w1))
                 m.storeRewardsFlags(changed);
         }},
        {Block::w2Field,
         [](AppModule& m, const Block& b, UserAccount&) {
             if (const uint64_t changed = changeWord(m.userFlags, b.w2))
                 Broadcaster::instance().notifyUserFlagsChanged(changed);
         }},
        {Block::w5Field,
         [](AppModule& m, const Block& b, UserAccount&) {
             if (const uint32_t changed = changeWord(m.accountFlags, b.w5))
                 m.storeTestCashierFlag(changed);
         }},
        {Block::w6Field,
         [](AppModule& m, const Block& b, UserAccount&) {
             if (const uint64_t changed = changeWord(m.accountFlags64, b.w6))
                 Broadcaster::instance().notifyAppEvent9(changed);
         }},
        {Block::serverTime1Field,
         [](AppModule& m, const Block& b, UserAccount& a) {
             a.serverTime1 = b.serverTime1;
             a.serverTime1Text.clear();
             m.getLobbyServerTime(a.lobbyTimeAtServerTime1);
         }},
        {Block::serverTime2Field,
         [](AppModule&, const Block& b, UserAccount& a) {
             a.serverTime2 = b.serverTime2;
             a.serverTime2Text.clear();
         }},
        {Block::w7Field,
         [](AppModule& m, const Block& b, UserAccount&) {
             if (const uint64_t changed = changeWord(m.mailFlags, b.w7))
                 m.storeMailFlagsAndNotify(changed);
         }},
        {Block::accountCodeField, [](AppModule&, const Block& b, UserAccount& a) { a.accountCode = b.accountCode; }},
        {Block::entryCountField, [](AppModule&, const Block&, UserAccount& a) { a.decodeAccountCode(); }},
        {Block::userIdField,
         [](AppModule& m, const Block& b, UserAccount& a) {
             a.userId = b.userId;
             m._setUserName(b.userId.c_str());
         }},
        {Block::accountValueField, [](AppModule&, const Block& b, UserAccount& a) { a.accountValue = b.accountValue; }},
        {Block::pictureIdField,
         [](AppModule&, const Block& b, UserAccount& a) { a.setPictureId(static_cast<int32_t>(b.pictureId)); }},
        {Block::emailField, [](AppModule&, const Block& b, UserAccount& a) { a.email = b.email; }},
        {Block::genderField, [](AppModule&, const Block& b, UserAccount& a) { a.gender = b.gender; }},
        {Block::streetField, [](AppModule&, const Block& b, UserAccount& a) { a.street = b.street; }},
        {Block::street2Field,
         [](AppModule&, const Block& b, UserAccount& a) {
             if (!b.street2.isEmpty())
                 a.street.append(" ").append(b.street2.c_str());
         }},
        {Block::cityField, [](AppModule&, const Block& b, UserAccount& a) { a.city = b.city; }},
        {Block::postalCodeField, [](AppModule&, const Block& b, UserAccount& a) { a.postalCode = b.postalCode; }},
        {Block::firstNameField, [](AppModule&, const Block& b, UserAccount& a) { a.firstName = b.firstName; }},
        {Block::lastNameField, [](AppModule&, const Block& b, UserAccount& a) { a.lastName = b.lastName; }},
        {Block::accountTextField, [](AppModule&, const Block& b, UserAccount& a) { a.accountText = b.accountText; }},
        {Block::lastField,
         [](AppModule& m, const Block& b, UserAccount&) { m.setUserCountryAndState(b.country.c_str(), b.state.c_str()); }},
    };
    for (const Step& step : steps) {
        if (!block.has(step.field))
            return;
        step.apply(*this, block, account);
    }
}


void AppModule::onAccountStateReady(uint32_t)
{
    getLobbyModule();
    logNotAvailableOnce("onAccountStateReady");
}
