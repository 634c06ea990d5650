/*
 * Runs a generated contract unit's registration rows, in row order, against the invocation
 * registry (port rows) and the remote-type registry (type rows).
 */
#include "services/model/Message.h"

#include <vector>

namespace soap {

// Each namespace URI is built once, root value plus path, before any row runs. A row's Ns indexes
// that list, and -1 selects the empty namespace.
void RegisterRows(std::span<const TNamespaceDecl> namespaces, std::span<const TRegRow> rows) {
    std::vector<std::string> uris;
    uris.reserve(namespaces.size());
    for (const auto& n : namespaces)
        uris.push_back(ResolveRoot(*n.Root) + n.Path);
    // A named empty string lets the conditional below yield a reference without binding a
    // temporary.
    static const std::string none;
    auto& inv = InvRegistry();
    auto& rem = RemTypeRegistry();
    for (const auto& r : rows) {
        const std::string& ns = r.Ns < 0 ? none : uris.at(static_cast<size_t>(r.Ns));
        switch (r.Kind) {
        case TRegKind::Interface:
            inv.RegisterInterface(*r.Port, ns, r.A, "", "");
            // For example, the pattern "{ns}Send" with ns "urn:a/" becomes "urn:a/Send".
            if (r.B) inv.RegisterDefaultSOAPAction(*r.Port, ExpandNamespace(r.B, ns));
            if (r.Bits & 1) inv.RegisterInvokeOptions(*r.Port, ioDocument);
            break;
        case TRegKind::Method:
            inv.RegisterMethodInfo(*r.Port, r.A, "", r.B ? ReturnNameText(r.B) : std::string(), r.Bits);
            break;
        case TRegKind::Param:
            inv.RegisterParamInfo(*r.Port, r.A, r.B, "", NamespaceText(ns, r.C), r.Bits);
            break;
        case TRegKind::Class:
            rem.RegisterXSClass(*r.Type, ns, r.A, r.B, false, ocDefault);
            break;
        case TRegKind::Info:
            rem.RegisterXSInfo(*r.Type, ns, r.A, r.B);
            break;
        case TRegKind::PropName:
            rem.RegisterExternalPropName(*r.Type, r.A, ArrayItemNameText(r.B));
            break;
        }
    }
}

} // namespace soap
