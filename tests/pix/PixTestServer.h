#pragma once
// Local servers on 127.0.0.1 for the PIX client tests.
//  - PixTestServer: HTTP or HTTPS (a certificate made for this process, trusted through CAFile), routes
//    set per test, every request recorded. Two of them are two origins; an HTTP one beside an HTTPS one is
//    the plain origin a redirect must never reach.
//  - ScriptedServer: raw TCP, for replies no HTTP library sends: each connection gets the next scripted
//    reply as raw bytes (a truncated body, a reply that never comes). Its accept loop polls a stop flag and
//    ends with the server.
//  - FifoArmadilha: a FIFO named where a key or a certificate is looked for, so that a reader that waits on
//    it fails its test instead of hanging it.
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A self-signed certificate for 127.0.0.1 (also a CA, so it can sign), written as PEM files in the test
// temporary folder, one pair per process.
// A FIFO at the path. A reader that opens it by its path waits there for a writer: after a few seconds one
// comes and goes at once (the reader then reads nothing, and Esperou tells it waited).
class FifoArmadilha {
public:
    explicit FifoArmadilha(std::string caminho) : caminho_(std::move(caminho)) {
        ::unlink(caminho_.c_str());
        EXPECT_EQ(::mkfifo(caminho_.c_str(), 0600), 0);
        vigia_ = std::thread([this] {
            const auto inicio = std::chrono::steady_clock::now();
            while (!parar_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (std::chrono::steady_clock::now() - inicio < std::chrono::seconds(5)) continue;
                // Opens only while a reader waits on it.
                const int fd = ::open(caminho_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    esperou_ = true;
                    ::close(fd);
                }
            }
        });
    }
    ~FifoArmadilha() {
        parar_ = true;
        vigia_.join();
        ::unlink(caminho_.c_str());
    }
    FifoArmadilha(const FifoArmadilha&) = delete;
    FifoArmadilha& operator=(const FifoArmadilha&) = delete;
    const std::string& Caminho() const { return caminho_; }
    bool Esperou() const { return esperou_; }

private:
    std::string caminho_;
    std::atomic<bool> parar_{false}, esperou_{false};
    std::thread vigia_;
};

struct CertificadoTeste {
    std::string cert, key;
    explicit CertificadoTeste(const std::string& nome = "pixsrv") {
        cert = ::testing::TempDir() + nome + "_cert_" + std::to_string(getpid()) + ".pem";
        key = ::testing::TempDir() + nome + "_key_" + std::to_string(getpid()) + ".pem";
        EVP_PKEY* k = EVP_RSA_gen(2048);
        X509* x = X509_new();
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        X509_gmtime_adj(X509_getm_notBefore(x), -60);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, k);
        X509_NAME* n = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                   0);
        X509_set_issuer_name(x, n);
        X509V3_CTX ctx;
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        for (auto [nid, v] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "CA:TRUE"}}) {
            X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, v);
            X509_add_ext(x, e, -1);
            X509_EXTENSION_free(e);
        }
        X509_sign(x, k, EVP_sha256());
        FILE* f = std::fopen(cert.c_str(), "wb");
        PEM_write_X509(f, x);
        std::fclose(f);
        f = std::fopen(key.c_str(), "wb");
        PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
        X509_free(x);
        EVP_PKEY_free(k);
    }
    ~CertificadoTeste() {
        std::remove(cert.c_str());
        std::remove(key.c_str());
    }
    // The process's certificate of the HTTPS test servers.
    static const CertificadoTeste& Servidor() {
        static CertificadoTeste c;
        return c;
    }
};

struct PedidoGravado {
    std::string method, path, query, body;
    httplib::Headers headers;
    std::string Header(const std::string& n) const {
        auto it = headers.find(n);
        return it == headers.end() ? std::string() : it->second;
    }
};

class PixTestServer {
public:
    explicit PixTestServer(bool tls = false)
        : tls_(tls), svr_(tls ? std::make_unique<httplib::SSLServer>(CertificadoTeste::Servidor().cert.c_str(),
                                                                     CertificadoTeste::Servidor().key.c_str())
                              : std::make_unique<httplib::Server>()),
          svr(*svr_) {
        // Recorded before the reply goes out, so a test sees a request as soon as its client returns: the
        // entry is made before routing (every request, routed or not) and the body added after the handler.
        svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard<std::mutex> g(m);
            std::string q;
            for (const auto& [k, v] : req.params)
                q += (q.empty() ? "" : "&") + k + "=" + v;
            pedidos.push_back({req.method, req.path, q, req.body, req.headers});
            chaves.push_back(&req);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        svr.set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard<std::mutex> g(m);
            for (std::size_t i = chaves.size(); i-- > 0;)
                if (chaves[i] == &req) {
                    pedidos[i].body = req.body;
                    break;
                }
        });
        port = svr.bind_to_any_port("127.0.0.1");
        th = std::thread([this] { svr.listen_after_bind(); });
        while (!svr.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PixTestServer() {
        svr.stop();
        th.join();
    }
    std::string Base() const { return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port); }
    // Trust anchor a client needs for an HTTPS server.
    static std::string CAFile() { return CertificadoTeste::Servidor().cert; }
    std::vector<PedidoGravado> Pedidos() {
        std::lock_guard<std::mutex> g(m);
        return pedidos;
    }

private:
    bool tls_;
    std::unique_ptr<httplib::Server> svr_;

public:
    httplib::Server& svr;
    int port = 0;

private:
    std::thread th;
    std::mutex m;
    std::vector<PedidoGravado> pedidos;
    std::vector<const httplib::Request*> chaves;
};

class ScriptedServer {
public:
    // What a connection gets: the raw reply bytes, then the connection is closed; with calar the server
    // reads the request and says nothing until the client gives up (or the server stops).
    struct Resposta {
        std::string bytes;
        bool calar = false;
    };

    ScriptedServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        th_ = std::thread([this] { Laco(); });
    }
    ~ScriptedServer() {
        parar_ = true;
        th_.join();
        ::close(fd_);
    }
    void Roteiro(Resposta r) {
        std::lock_guard<std::mutex> g(m_);
        roteiro_.push_back(std::move(r));
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
    int Conexoes() const { return conexoes_; }
    int port = 0;

private:
    bool Esperar(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    void Laco() {
        while (!parar_) {
            if (!Esperar(fd_, 20))
                continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            ++conexoes_;
            Resposta r;
            {
                std::lock_guard<std::mutex> g(m_);
                if (!roteiro_.empty()) {
                    r = roteiro_.front();
                    roteiro_.pop_front();
                }
            }
            // the request head (and whatever body came with it)
            std::string pedido;
            char buf[4096];
            while (pedido.find("\r\n\r\n") == std::string::npos && !parar_ && Esperar(c, 2000)) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                pedido.append(buf, static_cast<std::size_t>(n));
            }
            if (r.calar) {
                while (!parar_ && !(Esperar(c, 20) && ::recv(c, buf, sizeof buf, 0) <= 0)) {
                }
            } else {
                ::send(c, r.bytes.data(), r.bytes.size(), MSG_NOSIGNAL);
                // end with FIN, not RST: the client reads the reply to its end, then sees the close
                ::shutdown(c, SHUT_WR);
                while (!parar_ && Esperar(c, 500) && ::recv(c, buf, sizeof buf, 0) > 0) {
                }
            }
            ::close(c);
        }
    }
    int fd_ = -1;
    std::thread th_;
    std::atomic<bool> parar_{false};
    std::atomic<int> conexoes_{0};
    std::mutex m_;
    std::deque<Resposta> roteiro_;
};
