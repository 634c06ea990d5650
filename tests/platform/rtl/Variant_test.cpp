/*
 * Checks the Variant type of the runtime library: Null turning into empty values, text written
 * with a decimal comma and day-first dates, numeric conversions that round ties to even, the
 * EVariantError raised when a value cannot be converted, and equality that compares numbers of
 * different kinds by value.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

using namespace rtl;

namespace {

TEST(Variant, NullConvertsToEmptyValues) {
    const Variant n;
    EXPECT_TRUE(n.IsNull());
    EXPECT_EQ(n.VarType(), TVarType::Null);
    EXPECT_EQ(n.AsString(), "");
    EXPECT_EQ(n.AsInteger(), 0);
    EXPECT_EQ(n.AsFloat(), 0.0);
    EXPECT_FALSE(n.AsBoolean());
    EXPECT_EQ(n.AsCurrency(), Currency());
    EXPECT_TRUE(n.AsBytes().empty());
}

TEST(Variant, ToTextUsesTheModuleSettings) {
    EXPECT_EQ(Variant(42).AsString(), "42");
    EXPECT_EQ(Variant(int64_t{1} << 40).AsString(), "1099511627776");
    // The decimal separator is a comma, so 1234.5 prints as 1234,5.
    EXPECT_EQ(Variant(1234.5).AsString(), "1234,5");
    // Currency holds a raw count of ten-thousandths, so raw 12345 is 1.2345, printed as 1,2345.
    EXPECT_EQ(Variant(Currency::FromRaw(12345)).AsString(), "1,2345");
    EXPECT_EQ(Variant(true).AsString(), "True");
    // Half a day added to the date is noon, and the date prints day first.
    EXPECT_EQ(Variant::FromDateTime(EncodeDate(2024, 2, 9) + 0.5).AsString(), "09/02/2024 12:00:00");
    EXPECT_EQ(Variant(TBytes{'a', 'b'}).AsString(), "ab");
}

TEST(Variant, NumericConversions) {
    // Floats go to integers rounded to the nearest, ties to even.
    EXPECT_EQ(Variant(2.5).AsInteger(), 2);
    EXPECT_EQ(Variant(3.5).AsInteger(), 4);
    EXPECT_EQ(Variant(-2.6).AsInteger(), -3);
    // Raw 25000 is 2.5, which rounds to the even 2.
    EXPECT_EQ(Variant(Currency::FromRaw(25000)).AsInteger(), 2);
    // True converts to -1, not 1.
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant("12").AsInteger(), 12);
    EXPECT_EQ(Variant("2,5").AsFloat(), 2.5);
    // Text is read with the comma, and the fifth decimal of 1,23456 rounds it to raw 12346.
    EXPECT_EQ(Variant("1,23456").AsCurrency().Raw, 12346);
    EXPECT_EQ(Variant(1.5).AsCurrency().Raw, 15000);
    EXPECT_EQ(Variant(int64_t{5000000000}).AsInt64(), 5000000000);
    EXPECT_EQ(Variant("09/02/2024").AsDateTime(), EncodeDate(2024, 2, 9));
    EXPECT_TRUE(Variant("true").AsBoolean());
    EXPECT_TRUE(Variant(7).AsBoolean());
    EXPECT_FALSE(Variant("0").AsBoolean());
}

TEST(Variant, ImpossibleConversionsRaise) {
    // Five billion does not fit in an Integer, so the conversion raises.
    EXPECT_THROW(Variant(int64_t{5000000000}).AsInteger(), EVariantError);
    // All ones in an unsigned long cannot be held, so construction itself raises, while a small
    // size_t becomes Int64.
    EXPECT_THROW(Variant(~0ul), EVariantError);
    EXPECT_EQ(Variant(size_t{7}).VarType(), TVarType::Int64);
    EXPECT_THROW(Variant(1e300).AsInt64(), EVariantError);
    EXPECT_THROW(Variant(TBytes{1}).AsInteger(), EVariantError);
    EXPECT_THROW(Variant(3).AsBytes(), EVariantError);
    try {
        Variant("abc").AsInteger();
        ADD_FAILURE();
    } catch (const EVariantError& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Integer)");
    }
    EXPECT_THROW(Variant("abc").AsFloat(), EVariantError);
    EXPECT_THROW(Variant("abc").AsDateTime(), EVariantError);
    EXPECT_THROW(Variant("abc").AsBoolean(), EVariantError);
}

TEST(Variant, Equality) {
    EXPECT_EQ(Variant(), Variant::Null());
    // Null equals only Null, not even zero.
    EXPECT_NE(Variant(), Variant(0));
    EXPECT_EQ(Variant(1), Variant(int64_t{1}));
    // Integer and float compare by value, so 1 equals 1.0 while 1.5 differs from 1.
    EXPECT_EQ(Variant(1), Variant(1.0));
    EXPECT_EQ(Variant(Currency::FromInt(2)), Variant(2));
    EXPECT_EQ(Variant("a"), Variant(std::string("a")));
    EXPECT_NE(Variant("a"), Variant("A"));
    EXPECT_NE(Variant(1.5), Variant(1));
}

} // namespace
