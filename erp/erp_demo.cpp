// erp-demo: creates a stand-in database folder with demo data.
//   erp-demo <folder> [--orders N] [--seed S] [--companies C] [--user NAME]...
// Then point an alias at it, e.g. ZDB_ALIAS_ZEPRA=sqlite:<folder>.
#include "erp/DemoData.h"
#include "erp/StandIn.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [--orders N] [--seed S] [--companies C] [--user NAME]...\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    erp::DemoOptions o;
    bool usersGiven = false;
    // Options are read in pairs, and a final option without a value is ignored, so "erp-demo f
    // --orders" runs with the default order count.
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--orders") o.orders = std::atoi(v.c_str());
        else if (k == "--seed") o.seed = static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
        else if (k == "--companies") o.companies = std::max(1, std::atoi(v.c_str()));
        else if (k == "--user") {
            // The first --user replaces the default user list; later ones add to it.
            if (!usersGiven) o.users.clear();
            usersGiven = true;
            o.users.push_back(v);
        } else {
            std::fprintf(stderr, "unknown option %s\n", k.c_str());
            return 2;
        }
    }
    try {
        std::error_code ec;
        // Any schema file already in the folder stops the tool before anything is created or
        // overwritten.
        for (const auto& s : erp::Schemas())
            if (std::filesystem::exists(std::filesystem::path(folder) / (s + ".db"), ec)) {
                std::fprintf(stderr, "%s already holds a stand-in database\n", folder.c_str());
                return 1;
            }
        // The alias name is fixed; the folder is a path, so RegisterAlias takes it as a folder
        // unless it starts with "memory:".
        auto alias = erp::RegisterAlias("ERP_DEMO_TOOL", folder);
        auto c = erp::Create(alias);
        auto s = erp::GenerateDemo(*c, o);
        std::printf("%s: %d companies, %d ranchers, %d properties, %d orders, %d species items\n", folder.c_str(),
                    s.companies, s.ranchers, s.properties, s.orders, s.items);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erp-demo: %s\n", e.what());
        return 1;
    }
}
