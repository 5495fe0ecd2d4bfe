/*
 * Wraps MPI for the run. The constructor starts MPI, makes failed calls on the world communicator
 * return their codes instead of ending the process, and records rank, size, the ranks sharing this
 * machine and its name; the destructor ends MPI. Broadcast sends a size, then rank 0's bytes in
 * slices, so every rank must call it at the same point. SendPiece and ReceivePiece pass single
 * tagged messages between two ranks. Every wait polls a few times, then sleeps, so a waiting rank
 * leaves its cores to ranks that compute.
 */
#include "distributed/mpi_world.h"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <cstdint>

namespace vb::distributed {

namespace {

// One tag for every piece: MPI keeps messages from one sender on one tag in order, so pieces from
// a rank are received in the order sent.
constexpr int kPieceTag = 17;

std::string ErrorText(int code)
{
    char text[MPI_MAX_ERROR_STRING];
    int length = 0;
    // When MPI cannot describe the code, the bare number stands in the text.
    if (MPI_Error_string(code, text, &length) != MPI_SUCCESS)
        return "MPI error " + std::to_string(code);
    return std::string(text, size_t(length));
}

// Waits for a request without keeping a core busy: a rank that waits (for work, or for rank
// 0 to take its part) leaves the cores of its machine to the ranks that compute. A few quick
// tests first, then sleeps growing to 2 ms.
int Wait(MPI_Request &request)
{
    int done = 0;
    for (int spins = 0; spins < 100; ++spins) {
        const int code = MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (code != MPI_SUCCESS || done)
            return code;
    }
    // Pauses double from 50 µs (50, 100 … 1600) and then stay at 2000 µs for every later test.
    for (std::chrono::microseconds pause{50};; pause = std::min(pause * 2, std::chrono::microseconds{2000})) {
        std::this_thread::sleep_for(pause);
        const int code = MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (code != MPI_SUCCESS || done)
            return code;
    }
}

} // namespace

MpiWorld::MpiWorld(int &argc, char **&argv)
{
    MPI_Init(&argc, &argv);
    // Failed calls now return codes, which SendPiece and ReceivePiece turn into false and an error
    // text.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    MPI_Comm_rank(MPI_COMM_WORLD, &m_rank);
    MPI_Comm_size(MPI_COMM_WORLD, &m_size);
    MPI_Comm local;
    // Ranks that share memory form one communicator, whose size is the local size; if the split
    // fails, m_localSize keeps its 1.
    if (MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, m_rank, MPI_INFO_NULL, &local) ==
        MPI_SUCCESS) {
        MPI_Comm_size(local, &m_localSize);
        MPI_Comm_free(&local);
    }
    char name[MPI_MAX_PROCESSOR_NAME];
    int length = 0;
    // Without a processor name, Host stays empty.
    if (MPI_Get_processor_name(name, &length) == MPI_SUCCESS)
        m_host.assign(name, size_t(length));
}

MpiWorld::~MpiWorld()
{
    MPI_Finalize();
}

void MpiWorld::Broadcast(std::string &bytes) const
{
    uint64_t size = bytes.size();
    MPI_Request request;
    // The other ranks learn the size first, so they can size their buffer before the bytes come;
    // rank 0's resize changes nothing.
    MPI_Ibcast(&size, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD, &request);
    Wait(request);
    bytes.resize(size_t(size));
    // In slices that an int counts.
    for (uint64_t at = 0; at < size; at += INT_MAX / 2) {
        // Slices hold at most INT_MAX/2 bytes: 3,000,000,000 bytes go as 1,073,741,823 +
        // 1,073,741,823 + 852,516,354.
        const int n = int(std::min<uint64_t>(size - at, INT_MAX / 2));
        MPI_Ibcast(bytes.data() + at, n, MPI_BYTE, 0, MPI_COMM_WORLD, &request);
        Wait(request);
    }
}

bool MpiWorld::SendPiece(int to, std::string_view piece) const
{
    MPI_Request request;
    int code = MPI_Isend(piece.data(), int(piece.size()), MPI_BYTE, to, kPieceTag, MPI_COMM_WORLD, &request);
    if (code == MPI_SUCCESS)
        code = Wait(request);
    return code == MPI_SUCCESS;
}

bool MpiWorld::ReceivePiece(int from, std::string &piece, std::string &error) const
{
    MPI_Status status;
    int code = MPI_SUCCESS, arrived = 0;
    // Probing first gives the piece's byte count, so the buffer is sized exactly before the
    // receive; polling backs off as Wait does.
    for (int spins = 0; spins < 100 && code == MPI_SUCCESS && !arrived; ++spins)
        code = MPI_Iprobe(from, kPieceTag, MPI_COMM_WORLD, &arrived, &status);
    for (std::chrono::microseconds pause{50}; code == MPI_SUCCESS && !arrived;
         pause = std::min(pause * 2, std::chrono::microseconds{2000})) {
        std::this_thread::sleep_for(pause);
        code = MPI_Iprobe(from, kPieceTag, MPI_COMM_WORLD, &arrived, &status);
    }
    int count = 0;
    if (code == MPI_SUCCESS)
        code = MPI_Get_count(&status, MPI_BYTE, &count);
    if (code == MPI_SUCCESS) {
        piece.resize(size_t(count));
        // The probed message is the one received, as source and tag are the same and order is
        // kept.
        code = MPI_Recv(piece.data(), count, MPI_BYTE, from, kPieceTag, MPI_COMM_WORLD,
                        MPI_STATUS_IGNORE);
    }
    if (code != MPI_SUCCESS) {
        error = "nothing received: " + ErrorText(code);
        return false;
    }
    return true;
}

void MpiWorld::Abort(int code) const
{
    MPI_Abort(MPI_COMM_WORLD, code);
    // Keeps the no-return promise should MPI_Abort come back.
    std::abort();
}

} // namespace vb::distributed
