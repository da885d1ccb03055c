#include "gui/appfeaturevisibility.h"

void TargetingRuleSet::addRule(const char*, const char*, bool) {}

int32_t TargetingRuleSet::parseUserRule(UserTargetingRule&, const char*) { return parseError; }

int32_t TargetingRuleSet::parseGameRule(GameTargetingRule&, const char*) { return parseError; }

int32_t TargetingRuleSet::parseClass(const char*, PString&) { return parseError; }

void TargetingRuleSet::load(const CommMsgBody&, TargetingRuleSet& users, TargetingRuleSet* games)
{
    users.clear();
    if (games)
        games->clear();
}
