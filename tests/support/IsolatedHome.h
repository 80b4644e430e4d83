#pragma once
// Gives the programs a test starts a home of their own (settings, cache, data), so that
// the user's settings and journal are never touched. Every user may write in it, for the
// runs as an unprivileged user. Including this header registers it, once per test
// program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"

class IsolatedHome : public ::testing::Environment {
public:
    void SetUp() override {
        std::filesystem::permissions(home_.Path(), std::filesystem::perms::all);
        for (const char* sub : {"config", "cache"}) {
            std::filesystem::create_directories(home_.Path() / sub);
            std::filesystem::permissions(home_.Path() / sub, std::filesystem::perms::all);
        }
        setenv("HOME", home_.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home_.File("config").c_str(), 1);
        setenv("XDG_CACHE_HOME", home_.File("cache").c_str(), 1);
        setenv("XDG_DATA_HOME", home_.File("data").c_str(), 1);
    }
    // The programs' settings file in that home.
    static std::string SettingsFile() {
        return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Halvorn/Plurevo.ini";
    }

private:
    TempDir home_;
};

inline ::testing::Environment* const kIsolatedHome =
    ::testing::AddGlobalTestEnvironment(new IsolatedHome);
