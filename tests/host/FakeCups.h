#pragma once
// A print server of the tests' own: a loopback IPP server that the printing library reaches through
// CUPS_SERVER. It offers one printer ("zp-fake", made the default through PRINTER) or none, and
// counts the jobs sent to it; a job is answered with a refusal, so nothing is ever printed. With it a
// test states whether a printer exists instead of depending on the machine's.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace fakecups {

class Server {
public:
    static constexpr const char* kPrinter = "zp-fake";

    Server() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            return;
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~Server() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Valid() const { return port_ != 0; }
    // "127.0.0.1:<port>", for CUPS_SERVER.
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Makes this server the process's print server (and, for child processes, theirs), with its
    // printer as the default. Call before anything asks for printers.
    void Install() const {
        ::setenv("CUPS_SERVER", Address().c_str(), 1);
        ::setenv("PRINTER", kPrinter, 1);
        ::setenv("LPDEST", kPrinter, 1);
    }

    void OfferPrinter(bool offer) { offer_ = offer; }
    int Jobs() const { return jobs_; }
    int Requests() const { return requests_; }

private:
    void Loop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            Serve(c);
            ::close(c);
        }
    }

    // Appends what the peer sends next; false when it closes or stays silent for two seconds.
    static bool ReadMore(int c, std::string& in) {
        char buf[4096];
        pollfd p{c, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return false;
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) return false;
        in.append(buf, static_cast<size_t>(n));
        return true;
    }
    // Reads until the text holds `what`; false when the peer goes first.
    static bool ReadUntil(int c, std::string& in, const std::string& what) {
        while (in.find(what) == std::string::npos)
            if (!ReadMore(c, in)) return false;
        return true;
    }
    static bool ReadBytes(int c, std::string& in, size_t size) {
        while (in.size() < size)
            if (!ReadMore(c, in)) return false;
        return true;
    }
    static std::string Lower(std::string s) {
        for (char& ch : s)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        return s;
    }

    // One request on the connection, answered with Connection: close.
    void Serve(int c) {
        std::string in;
        if (!ReadUntil(c, in, "\r\n\r\n")) return;
        const size_t end = in.find("\r\n\r\n") + 4;
        const std::string head = Lower(in.substr(0, end));
        std::string body = in.substr(end);
        ++requests_;
        if (head.find("expect: 100-continue") != std::string::npos) Send(c, "HTTP/1.1 100 Continue\r\n\r\n");
        if (head.rfind("post", 0) != 0) {
            Send(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        const size_t cl = head.find("content-length:");
        if (cl != std::string::npos) {
            if (!ReadBytes(c, body, std::strtoul(head.c_str() + cl + 15, nullptr, 10))) return;
        } else if (head.find("transfer-encoding: chunked") != std::string::npos) {
            // The first chunk holds the IPP header, which is all that is needed.
            std::string raw = body;
            if (!ReadUntil(c, raw, "\r\n")) return;
            const size_t eol = raw.find("\r\n");
            const size_t size = std::strtoul(raw.c_str(), nullptr, 16);
            if (!ReadBytes(c, raw, eol + 2 + size)) return;
            body = raw.substr(eol + 2, size);
        }
        if (body.size() < 8) return;
        const int op = (static_cast<unsigned char>(body[2]) << 8) | static_cast<unsigned char>(body[3]);
        const std::string id = body.substr(4, 4);
        const bool job = op == 0x0002 || op == 0x0005 || op == 0x0006; // Print-Job, Create-Job, Send-Document
        if (job) ++jobs_;
        std::string ipp;
        ipp += '\x02';
        ipp += '\x00';
        // A job is refused (server-error-not-accepting-jobs); a printer asked for that is not offered,
        // a job for it among them, is not found.
        const bool printer = offer_ && !job;
        const int status = job && offer_ ? 0x0506 : printer || op == 0x4002 ? 0x0000 : 0x0406;
        ipp += static_cast<char>(status >> 8);
        ipp += static_cast<char>(status & 0xff);
        ipp += id;
        ipp += '\x01';
        Attr(ipp, 0x47, "attributes-charset", "utf-8");
        Attr(ipp, 0x48, "attributes-natural-language", "en");
        if (printer) {
            ipp += '\x04';
            Attr(ipp, 0x42, "printer-name", kPrinter);
            Attr(ipp, 0x45, "printer-uri-supported", "ipp://" + Address() + "/printers/" + kPrinter);
            Attr(ipp, 0x45, "device-uri", "file:///dev/null");
            Attr(ipp, 0x41, "printer-info", "Impressora de teste");
            Attr(ipp, 0x41, "printer-location", "");
            Attr(ipp, 0x41, "printer-make-and-model", "Teste");
            Int(ipp, 0x23, "printer-state", 3);
            Int(ipp, 0x23, "printer-type", 0x4);
            Int(ipp, 0x21, "printer-state-change-time", 1);
            ipp += '\x22';
            Name(ipp, "printer-is-accepting-jobs");
            ipp += std::string("\x00\x01\x01", 3);
        }
        ipp += '\x03';
        Send(c, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                    std::to_string(ipp.size()) + "\r\nConnection: close\r\n\r\n" + ipp);
    }

    static void Name(std::string& out, const std::string& name) {
        out += static_cast<char>(name.size() >> 8);
        out += static_cast<char>(name.size() & 0xff);
        out += name;
    }
    static void Attr(std::string& out, int tag, const std::string& name, const std::string& value) {
        out += static_cast<char>(tag);
        Name(out, name);
        Name(out, value);
    }
    static void Int(std::string& out, int tag, const std::string& name, int32_t v) {
        out += static_cast<char>(tag);
        Name(out, name);
        out += std::string("\x00\x04", 2);
        for (int s = 24; s >= 0; s -= 8)
            out += static_cast<char>((static_cast<uint32_t>(v) >> s) & 0xff);
    }
    static void Send(int c, const std::string& s) {
        size_t at = 0;
        while (at < s.size()) {
            const ssize_t n = ::send(c, s.data() + at, s.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<size_t>(n);
        }
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> offer_{true};
    std::atomic<int> jobs_{0};
    std::atomic<int> requests_{0};
};

} // namespace fakecups
