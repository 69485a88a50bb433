#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <vector>

// Closed-loop service clients on one thread of their own: each client holds one kept-alive
// connection to the site from its own source address, sends a request, waits for the whole
// answer and sends the next one at once, for as long as it runs. So the site is always
// working on as many requests as there are clients, and its latency and throughput are what
// that load gets.
//
// A request's latency runs from the moment the client wants to send it to the last byte of
// its answer, so it includes a new connection when the last one was lost. Every request that
// does not end in a complete 200 answer holding all the reply markers is an error of its kind;
// the client then connects again after a short pause.
class ServiceClients {
public:
    struct Errors {
        std::uint64_t connectFailed = 0; // the connection could not be made
        std::uint64_t reset = 0;         // the site reset the connection
        std::uint64_t closed = 0;        // the site closed before the answer was complete
        std::uint64_t timedOut = 0;      // no complete answer within ANSWER_TIMEOUT_US
        std::uint64_t badStatus = 0;     // a complete answer with a status other than 200
        std::uint64_t wrongReply = 0;    // 200, but no length, bytes past it or a marker missing

        std::uint64_t total() const;
        void add(const Errors& other);
    };
    struct Results {
        std::vector<std::uint32_t> latencyUs; // of every answered request, in order
        Errors errors;
        std::map<int, std::uint64_t> statuses; // the statuses behind badStatus
        std::uint64_t connections = 0;         // connections made, the first ones included
        std::uint64_t closedAfterAnswer = 0;   // answers that closed their kept connection
        std::vector<std::uint64_t> answersPerClient;
        // By kind of request: answers without error, and those of them that held the kind's
        // accepted marker (the site did what was asked: a vote counted, an answer stored).
        std::vector<std::uint64_t> answeredByKind;
        std::vector<std::uint64_t> acceptedByKind;
    };
    // A kind of request: the markers every good reply holds, and the one that says the site
    // took it ("" for none).
    struct Kind {
        std::vector<std::string> required;
        std::string accepted;
        // A reply holding this is an error too ("" for none).
        std::string failure;
    };
    struct Request {
        std::string bytes;
        std::size_t kind = 0;
    };
    // The n-th request of client i; called on the clients' thread.
    using RequestSource = std::function<Request(std::size_t client, std::uint64_t n)>;

    static constexpr std::uint64_t ANSWER_TIMEOUT_US = 10'000'000;

    // Client i connects from sources[i] and sends requests[(i + n) % size] as its n-th request.
    ServiceClients(const sockaddr_in& server, std::vector<in_addr> sources,
                   std::vector<std::string> requests, std::vector<std::string> replyMarkers);
    // Each client its own sequence of requests of several kinds.
    ServiceClients(const sockaddr_in& server, std::vector<in_addr> sources, RequestSource source,
                   std::vector<Kind> kinds);
    ~ServiceClients();
    ServiceClients(const ServiceClients&) = delete;
    ServiceClients& operator=(const ServiceClients&) = delete;

    void start();
    // Ends the run: requests still waiting for their answers are neither answers nor errors.
    void stop();

    // Answers so far; may be read while running.
    std::uint64_t answered() const { return _answered.load(std::memory_order_relaxed); }
    // Complete after stop().
    const Results& results() const { return _results; }

private:
    enum class State { Waiting, Connecting, Sending, Reading };
    struct Client {
        in_addr source{};
        int fd = -1;
        State state = State::Waiting;
        std::uint64_t requestStart = 0; // when the current request was wanted
        std::uint64_t retryAt = 0;      // Waiting: when to connect again
        std::size_t sent = 0;
        std::uint64_t next = 0; // number of the request to send
        bool prepared = false;  // request holds it
        Request request;
        std::uint64_t answers = 0;
        std::string received;
    };

    void run();
    void connectClient(Client& c, std::uint64_t now);
    void beginRequest(Client& c, std::uint64_t now);
    void writeRequest(Client& c);
    void readAnswer(Client& c, std::uint64_t now);
    // Closes the connection; an error counts against the request in flight.
    void fail(Client& c, std::uint64_t Errors::*kind, std::uint64_t now);
    void watch(Client& c, std::uint32_t events);
    const Request& current(Client& c);
    void advance(Client& c);

    sockaddr_in _server;
    RequestSource _source;
    std::vector<Kind> _kinds;
    std::vector<Client> _clients;
    int _epoll = -1;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::atomic<std::uint64_t> _answered{0};
    Results _results;
};
