#include "toolkit/url/qxnetvalidator.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

struct ValidatorCase {
    const char* check;
    bool (*validator)(const QString&);
    const char* text;
    bool expected;
};

void PrintTo(const ValidatorCase& c, std::ostream* os)
{
    *os << c.check << "(\"" << c.text << "\")";
}

class ValidatorTable : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(ValidatorTable, MatchesTheWholeTrimmedText)
{
    const ValidatorCase& c = GetParam();
    EXPECT_EQ(c.validator(QString::fromUtf8(c.text)), c.expected);
}

constexpr auto email = &QXNetValidator::isValidEmail;
constexpr auto multiple = &QXNetValidator::isValidEmailAlsoMultiple;
constexpr auto domain = &QXNetValidator::isValidDomain;
constexpr auto numeric = &QXNetValidator::isNumericDomain;

INSTANTIATE_TEST_SUITE_P(
    Patterns, ValidatorTable,
    ::testing::Values(
        ValidatorCase{"email", email, "a@b.com", true},
        ValidatorCase{"email", email, "  a@b.com  ", true},
        ValidatorCase{"email", email, "a.b+c%d-e_f@x-y.example.co", true},
        ValidatorCase{"email", email, "a@b.museum", true},
        ValidatorCase{"email", email, "a@b.c", false},
        ValidatorCase{"email", email, "a@b", false},
        ValidatorCase{"email", email, "a@b.abcdefg", false},
        ValidatorCase{"email", email, "@b.com", false},
        ValidatorCase{"email", email, "\ta@b.com", false},
        ValidatorCase{"email", email, "a@b.com\n", false},
        ValidatorCase{"email", email, "a b@c.com", false},
        ValidatorCase{"email", email, "", false},
        ValidatorCase{"multiple", multiple, "a@b.com, c@d.org", true},
        ValidatorCase{"multiple", multiple, "a@b.com,", true},
        ValidatorCase{"multiple", multiple, "a@b.com, ", false},
        ValidatorCase{"multiple", multiple, "a@b.com,bad", false},
        ValidatorCase{"multiple", multiple, "", true},
        ValidatorCase{"multiple", multiple, ",,", true},
        ValidatorCase{"domain", domain, "example.com", true},
        ValidatorCase{"domain", domain, " my-site.example.org ", true},
        ValidatorCase{"domain", domain, "a--b.com", true},
        ValidatorCase{"domain", domain, "-a.com", false},
        ValidatorCase{"domain", domain, "a-.com", false},
        ValidatorCase{"domain", domain, "example", false},
        ValidatorCase{"domain", domain, "exa_mple.com", false},
        ValidatorCase{"domain", domain, "example.c0m", false},
        ValidatorCase{"numeric", numeric, "10.20.30.40", true},
        ValidatorCase{"numeric", numeric, "192.168.01.10", true},
        ValidatorCase{"numeric", numeric, "999.999.999.999", true},
        ValidatorCase{"numeric", numeric, "192.168.1.10", false},
        ValidatorCase{"numeric", numeric, "1.2.3.4", false},
        ValidatorCase{"numeric", numeric, "10.20.30", false},
        ValidatorCase{"numeric", numeric, "10.20.30.40.50", false}));

} // namespace
