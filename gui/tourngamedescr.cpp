#include "gui/tourngamedescr.h"

TournGameDescr::TournGameDescr(bool isSitAndGo_, bool playMoney_, bool exitWarningFlag_, bool zudaDodIdozi_)
    : GameDescr(0, 0, false, playMoney_, 0, 0, ""), zudaDodIdozi(zudaDodIdozi_), isSitAndGo(isSitAndGo_),
      exitWarningFlag(exitWarningFlag_)
{
}

TournGameDescr::TournGameDescr(const Fields& f)
    : GameDescr(f.game, f.limit, f.hiLo, f.playMoney, f.maxPerTable, f.variantCode, f.currencyCode.c_str()),
      winTheButton(f.winTheButton), zudaDodIdozi(f.zudaDodIdozi), isSitAndGo(f.isSitAndGo),
      isStarterEntry(f.isStarterEntry), exitWarningFlag(f.exitWarningFlag), identityNumber(f.identityNumber),
      players(f.players), buyIn(f.buyIn), fee(f.fee), bounty(f.bounty), coinBuyIn(f.coinBuyIn),
      speed(f.speed == 0 ? 1 : f.speed), isFastFold(f.isFastFold), isTimeTournament(f.isTimeTournament),
      fixedBounty(f.fixedBounty), progressiveKnockout(f.progressiveKnockout), duroVav(f.duroVav),
      fifty50(f.fifty50), ticketAccepted(f.ticketAccepted), ticketValue(f.ticketValue), rebuys(f.rebuys),
      listingKind(f.listingKind)
{
}
