#pragma once
// A local HTTP server on 127.0.0.1 for the PIX client tests: routes are set per test, every request is
// recorded.
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    PixTestServer() {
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
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::vector<PedidoGravado> Pedidos() {
        std::lock_guard<std::mutex> g(m);
        return pedidos;
    }
    httplib::Server svr;
    int port = 0;

private:
    std::thread th;
    std::mutex m;
    std::vector<PedidoGravado> pedidos;
    std::vector<const httplib::Request*> chaves;
};
