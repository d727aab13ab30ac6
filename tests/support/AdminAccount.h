#pragma once

#include "UnitConfig.h"

// The tests' own account on the test question bank (all rights on its database), for seeding and
// clearing the tables; the programs under test keep the learner's account of servers.env.
inline TServerConfig AdminConfig()
{
    TServerConfig config = TServerConfig::Load();
    config.DbUser = qEnvironmentVariable("TAVELKO_ADMIN_DB_USER");
    config.DbPassword = qEnvironmentVariable("TAVELKO_ADMIN_DB_PASSWORD");
    return config;
}
