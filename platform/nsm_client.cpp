#include "platform/nsm_client.h"

#include <cstdlib>
#include <cstring>

#include <lo/lo.h>
#include <unistd.h>

namespace kettrik {

namespace {

// The longest path or id kept from a message; a hostile manager cannot make more of it.
constexpr std::size_t MaxText = 4096;

void Ignore(int /*number*/, const char* /*message*/, const char* /*where*/) {}

bool TextArgument(const char* types, lo_arg** argv, int argc, int index, std::string& text) {
    if (index >= argc || types == nullptr ||
        std::strlen(types) <= static_cast<std::size_t>(index) || types[index] != LO_STRING) {
        return false;
    }
    // liblo's arguments may lie unaligned for its union: read them as the bytes they are.
    const char* value = reinterpret_cast<const char*>(argv[index]);
    text.assign(value, strnlen(value, MaxText));
    return true;
}

// liblo's LO_TT_IMMEDIATE is a C compound literal; the same time tag, spelt in C++.
lo_timetag Immediate() {
    lo_timetag now{};
    now.sec = 0;
    now.frac = 1;
    return now;
}

} // namespace

std::string NsmClient::UrlFromEnvironment() {
    const char* url = std::getenv("NSM_URL");
    return url == nullptr ? std::string() : std::string(url);
}

NsmClient::NsmClient(const std::string& url) {
    manager_ = lo_address_new_from_url(url.c_str());
    if (manager_ == nullptr) {
        return;
    }
    server_ = lo_server_new_with_proto(nullptr, lo_address_get_protocol(manager_), Ignore);
    if (server_ == nullptr) {
        return;
    }
    lo_server_add_method(
        server_, "/nsm/client/open", "sss",
        [](const char*, const char* types, lo_arg** argv, int argc, lo_message, void* self) {
            Request request;
            request.What = Request::Kind::Open;
            std::string display;
            if (TextArgument(types, argv, argc, 0, request.Path) &&
                TextArgument(types, argv, argc, 2, request.ClientId) && !request.Path.empty()) {
                static_cast<NsmClient*>(self)->arrived_.push_back(std::move(request));
            }
            return 0;
        },
        this);
    lo_server_add_method(
        server_, "/nsm/client/save", "",
        [](const char*, const char*, lo_arg**, int, lo_message, void* self) {
            static_cast<NsmClient*>(self)->arrived_.push_back(Request{});
            return 0;
        },
        this);
}

NsmClient::~NsmClient() {
    if (server_ != nullptr) {
        lo_server_free(server_);
    }
    if (manager_ != nullptr) {
        lo_address_free(manager_);
    }
}

bool NsmClient::Announce(const std::string& name, const std::string& executable) {
    if (!Usable()) {
        return false;
    }
    // Protocol 1.2; what the program really does: it reports unsaved changes.
    return lo_send_from(manager_, server_, Immediate(), "/nsm/server/announce", "sssiii",
                        name.c_str(), ":dirty:", executable.c_str(), 1, 2,
                        static_cast<int>(getpid())) >= 0;
}

std::vector<NsmClient::Request> NsmClient::Poll() {
    if (server_ != nullptr) {
        // A bounded number of messages per look, so a flood cannot hold the window.
        for (int i = 0; i < 64 && lo_server_recv_noblock(server_, 0) > 0; ++i) {
        }
    }
    std::vector<Request> taken;
    taken.swap(arrived_);
    return taken;
}

std::string NsmClient::PathOf(const Request& request) {
    return request.What == Request::Kind::Open ? "/nsm/client/open" : "/nsm/client/save";
}

void NsmClient::Reply(const Request& request, const std::string& message) {
    if (Usable()) {
        lo_send_from(manager_, server_, Immediate(), "/reply", "ss", PathOf(request).c_str(),
                     message.c_str());
    }
}

void NsmClient::Fail(const Request& request, int code, const std::string& message) {
    if (Usable()) {
        lo_send_from(manager_, server_, Immediate(), "/error", "sis", PathOf(request).c_str(), code,
                     message.c_str());
    }
}

void NsmClient::ReportDirty(bool dirty) {
    if (Usable()) {
        lo_send_from(manager_, server_, Immediate(),
                     dirty ? "/nsm/client/is_dirty" : "/nsm/client/is_clean", "");
    }
}

} // namespace kettrik
