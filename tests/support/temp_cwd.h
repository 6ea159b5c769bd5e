// A test fixture that runs each test inside a fresh, empty current
// directory, where the game's files live.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() / ("quarryfall-unit-" + std::to_string(getpid())) /
               (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;

private:
    std::filesystem::path previous_;
};
