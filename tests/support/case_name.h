#pragma once
// The name generator for test tables whose rows carry their own name, so
// each case shows under its name rather than a number.

#include <gtest/gtest.h>

#include <string>

namespace kv517::test {

struct CaseName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

}  // namespace kv517::test
