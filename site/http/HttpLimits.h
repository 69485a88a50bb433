#pragma once

#include <QByteArray>
#include <QtGlobal>

// What the site grants one connection and one request before it stops listening to them.
// The site serves phones over slow links, but its port is open to whatever reaches it: a
// client that opens connections and never speaks, dribbles a request a byte at a time, or
// posts a body that the address never takes would otherwise hold a descriptor or memory for
// as long as it liked. Each limit says why it is where it is; the ones an operator may want
// to move are fields (command-line options of vopramo-site), the rest are fixed.
struct HttpLimits {
    // The only addresses whose body limit differs from OTHER_BODY_LIMIT, as they come on the
    // request line (not decoded: a disguised address gets the small limit, never the large).
    static constexpr const char* SERVICE_PATH = "/mobile/api_1.2.5.php";
    static constexpr const char* UPLOAD_PATH = "/mobile/upload.php";

    // Longest request line (method, address with its query, version). The service takes the
    // texts of new questions and answers in its query, percent-encoded at up to nine bytes a
    // character, so this is far above what a member writes and far below what costs memory.
    static constexpr qint64 MAX_REQUEST_LINE = 64 * 1024;
    // Longest header block after the request line. The client sends a few hundred bytes, a
    // browser on the login pages a few kilobytes with its cookies.
    static constexpr qint64 MAX_HEADER_BLOCK = 16 * 1024;
    // The service address reads everything from its query and never a body.
    static constexpr qint64 SERVICE_BODY_LIMIT = 0;
    // Every other address but the upload takes at most a small form (the login pages).
    static constexpr qint64 OTHER_BODY_LIMIT = 16 * 1024;

    // After refusing a request the site still takes, and drops, what the client is already
    // sending, for a moment: closing on unread bytes resets the connection, and the client
    // would lose the answer that says why. Never longer or more than this.
    static constexpr int LINGER_MS = 2000;
    static constexpr qint64 LINGER_BYTES = 1024 * 1024;

    // The upload address takes one picture file exactly as the device stores it, never
    // re-encoded: a phone camera's largest JPEGs stay well below this.
    static constexpr qint64 DEFAULT_UPLOAD_LIMIT = 20 * 1024 * 1024;
    // A connection's first request head, and every later one from its first byte, must be
    // complete within this time. A phone's request head is one packet; a client still sending
    // one after seconds holds the connection rather than using it.
    static constexpr int DEFAULT_HEAD_TIMEOUT_MS = 5000;
    // Longest pause inside a body. An upload over a poor mobile link stalls for seconds; one
    // that stalls longer has lost its link.
    static constexpr int DEFAULT_BODY_STALL_MS = 15000;
    // How long a connection may wait idle for its next request. Longer than the client's 30 s
    // notice poll, so that its queue keeps one connection; short enough that the connections
    // of clients gone quiet do not pile up.
    static constexpr int DEFAULT_IDLE_TIMEOUT_MS = 60000;
    // Connections held at once from one address. A client opens a handful (its request queue,
    // picture fetches, uploads); the cap stops one address from taking every descriptor the
    // process has (a thousand by default), which stops the service for everybody.
    static constexpr int DEFAULT_MAX_CONNECTIONS_PER_ADDRESS = 64;

    // The kernel's queue of connections not yet accepted. Qt's default of 50 overflows when
    // many phones connect at once (after a network change, or beside a flood of stalled
    // connections): the kernel then drops their handshakes and they wait seconds to retry.
    static constexpr int LISTEN_BACKLOG = 1024;
    // Descriptors kept free of connections, for the database, the pictures being read and Qt's
    // own. A process out of descriptors cannot even refuse a connection, and Qt's accept then
    // spins on the one still waiting.
    static constexpr int DESCRIPTOR_RESERVE = 64;

    qint64 uploadLimit = DEFAULT_UPLOAD_LIMIT;
    int headTimeoutMs = DEFAULT_HEAD_TIMEOUT_MS;
    int bodyStallMs = DEFAULT_BODY_STALL_MS;
    int idleTimeoutMs = DEFAULT_IDLE_TIMEOUT_MS;
    // 0 takes away the cap (behind a proxy every client has the proxy's address).
    int maxConnectionsPerAddress = DEFAULT_MAX_CONNECTIONS_PER_ADDRESS;
    // Connections held at once from all addresses; 0: the process's descriptor limit less
    // DESCRIPTOR_RESERVE. At the limit the site accepts nothing more until one closes, and
    // newcomers wait in the listen queue.
    int maxConnections = 0;

    // The largest body a request to this path (as on the request line, without the query)
    // may carry.
    qint64 bodyLimitFor(const QByteArray& path) const;
};
