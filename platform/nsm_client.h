// The program as a client of a session manager that speaks the NSM protocol over OSC: it
// announces itself, and the manager tells it where to keep its sound (open) and when to
// save it; the program reports whether it holds unsaved changes.
//
// Nothing here runs on a thread of its own: Poll reads what has arrived, without waiting,
// on the caller's thread (the user interface's timer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kettrik {

class NsmClient {
public:
    struct Request {
        enum class Kind { Open, Save };
        Kind What = Kind::Save;
        std::string Path;     // Open: where the client keeps its files, without extension
        std::string ClientId; // Open: the client's id, its JACK name
    };

    // The manager's address from NSM_URL, or empty when the program runs outside a session.
    static std::string UrlFromEnvironment();

    // Opens a socket on any free UDP port of this host and aims at the manager's url.
    explicit NsmClient(const std::string& url);
    ~NsmClient();
    NsmClient(const NsmClient&) = delete;
    NsmClient& operator=(const NsmClient&) = delete;

    bool Usable() const { return server_ != nullptr && manager_ != nullptr; }
    // Announces the program with the capabilities it has (":dirty:").
    bool Announce(const std::string& name, const std::string& executable);
    // The manager's requests that have arrived, in order; malformed messages are dropped.
    std::vector<Request> Poll();
    // Answers a request: done, or failed with the protocol's error code and a message.
    void Reply(const Request& request, const std::string& message);
    void Fail(const Request& request, int code, const std::string& message);
    // Tells the manager whether the sound holds unsaved changes.
    void ReportDirty(bool dirty);

private:
    static std::string PathOf(const Request& request);

    void* server_ = nullptr;  // liblo's lo_server
    void* manager_ = nullptr; // liblo's lo_address
    std::vector<Request> arrived_;
};

} // namespace kettrik
