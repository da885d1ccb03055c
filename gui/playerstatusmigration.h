#ifndef gui_playerstatusmigration_h_included
#define gui_playerstatusmigration_h_included

#include <cstdint>

class AppModule;
struct PlayerStatusAction;

// The migration marks of one player-status reply. The actions that name another regulated site
// (1, a migration request; 6, an account to create there) write the current user account's
// migration fields; after the last action the final decision starts what they ask for. The marks
// live only for one reply; the fields stay until the next reply or the log-out.
class PlayerStatusMigration
{
public:
    static constexpr uint32_t invalidSite = 0x200; // this client's own site
    static constexpr uint32_t migrationFormSite = 0x4000;
    static constexpr uint32_t siteWithoutWizard = 0x10;

    // Action 1: a target that names no site clears the fields, any other is stored with the
    // flags and the text; the minimum client version is kept for the decision.
    void migrationRequest(const PlayerStatusAction& action);
    // Action 6: the flags are written at once, then a target that names no site clears the
    // fields, any other is stored as the create-account target.
    void accountOnOtherSite(const PlayerStatusAction& action);
    // The final decision after actionCount actions.
    void decide(AppModule& module, uint32_t actionCount) const;

    // The targets that name no site: 0, 0x400000, 0x800000, 0x1000000, and 0x200, which logs
    // "Invalid Migration Target: site = %d".
    static bool namesNoSite(uint32_t site);

private:
    bool migrationMark = false;
    bool createAccountMark = false;
    uint32_t minClientVersion = 0;
};

#endif
