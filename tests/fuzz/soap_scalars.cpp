// The SOAP scalar types (xs:dateTime, xs:decimal) on any text and any native value.
// The first byte chooses the road; the rest is the text, or the native value's bytes.
// Properties: reading a text either raises EConvertError or gives a value whose text reads back
// to the same text; setting a native value either raises EConvertError (date-time: not finite or
// outside the years 0001-9999, offset beyond 14:00; decimal: not finite) or gives a text the
// reader accepts back unchanged; a decimal read back as a double is the double that was set.
#include "platform/soap/XSTypes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void dateTimeReadsBack(const soap::TXSDateTime& d) {
    const std::string text = d.NativeToXS();
    soap::TXSDateTime back;
    try {
        back.XSToNative(text);
    } catch (const rtl::EConvertError&) {
        broken("date-time written is not read back", text);
    }
    if (back.NativeToXS() != text) broken("date-time changes on reading back", text + " -> " + back.NativeToXS());
    (void)back.AsUTCDateTime();
}

void decimalReadsBack(const soap::TXSDecimal& d) {
    const std::string text = d.NativeToXS();
    soap::TXSDecimal back;
    try {
        back.XSToNative(text);
    } catch (const rtl::EConvertError&) {
        broken("decimal written is not read back", text);
    }
    if (back.NativeToXS() != text) broken("decimal changes on reading back", text + " -> " + back.NativeToXS());
    try {
        if (!std::isfinite(back.AsDouble())) broken("decimal reads as a double that is not finite", text);
    } catch (const rtl::EConvertError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    const uint8_t road = data[0] % 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (road) {
    case 0: { // date-time text
        soap::TXSDateTime d;
        try {
            d.XSToNative(text);
        } catch (const rtl::EConvertError&) {
            return 0;
        }
        dateTimeReadsBack(d);
        break;
    }
    case 1: { // native date-time: serial (8 bytes) and offset (4 bytes, optional)
        double serial = 0;
        std::memcpy(&serial, text.data(), std::min(text.size(), sizeof serial));
        soap::TXSDateTime d;
        try {
            d.SetAsDateTime(serial);
        } catch (const rtl::EConvertError&) {
            if (std::isfinite(serial) && serial > -693593.0 && serial < 2958465.0)
                broken("date-time within 0001-9999 refused", std::to_string(serial));
            return 0;
        }
        if (text.size() >= sizeof serial + 4) {
            int32_t offset = 0;
            std::memcpy(&offset, text.data() + sizeof serial, 4);
            try {
                d.SetUTCOffsetMinutes(offset);
            } catch (const rtl::EConvertError&) {
                if (offset >= -840 && offset <= 840) broken("offset within 14:00 refused", std::to_string(offset));
            }
        }
        dateTimeReadsBack(d);
        break;
    }
    case 2: { // decimal text
        soap::TXSDecimal d;
        try {
            d.XSToNative(text);
        } catch (const rtl::EConvertError&) {
            return 0;
        }
        decimalReadsBack(d);
        break;
    }
    default: { // native decimal
        double v = 0;
        std::memcpy(&v, text.data(), std::min(text.size(), sizeof v));
        soap::TXSDecimal d;
        try {
            d.SetAsDouble(v);
        } catch (const rtl::EConvertError&) {
            if (std::isfinite(v)) broken("finite double refused", std::to_string(v));
            return 0;
        }
        decimalReadsBack(d);
        if (d.AsDouble() != v) broken("decimal does not read back as the double set", d.NativeToXS());
        break;
    }
    }
    return 0;
}
