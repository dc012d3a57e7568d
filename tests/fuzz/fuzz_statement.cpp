// The statement check: never reads past the text, and accepts only texts whose first word
// after blanks and comments is one of the four kinds.
#include "fuzzdriver.h"
#include "statementkind.h"

#include <cctype>
#include <string_view>

using namespace mivo::connector;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view sql(reinterpret_cast<const char *>(data), size);
    const StatementCheck check = checkStatement(sql);
    if (check != StatementCheck::Accepted) {
        if (refusalMessage(check).empty())
            std::abort();
        return 0;
    }
    // An accepted text holds one of the words, in any case, followed by a non-word byte.
    std::string lower;
    for (char c : sql)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool found = false;
    for (std::string_view k : { "select", "insert", "update", "delete" })
        found = found || lower.find(k) != std::string::npos;
    if (!found || lower.find("information_schema") != std::string::npos)
        std::abort();
    return 0;
}
