#include "distributed/mpi_world.h"

#include <mpi.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>

namespace vb::distributed {

namespace {

constexpr int kPieceTag = 17;

std::string ErrorText(int code)
{
    char text[MPI_MAX_ERROR_STRING];
    int length = 0;
    if (MPI_Error_string(code, text, &length) != MPI_SUCCESS)
        return "MPI error " + std::to_string(code);
    return std::string(text, size_t(length));
}

} // namespace

MpiWorld::MpiWorld(int &argc, char **&argv)
{
    MPI_Init(&argc, &argv);
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    MPI_Comm_rank(MPI_COMM_WORLD, &m_rank);
    MPI_Comm_size(MPI_COMM_WORLD, &m_size);
    MPI_Comm local;
    if (MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, m_rank, MPI_INFO_NULL, &local) ==
        MPI_SUCCESS) {
        MPI_Comm_size(local, &m_localSize);
        MPI_Comm_free(&local);
    }
    char name[MPI_MAX_PROCESSOR_NAME];
    int length = 0;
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
    MPI_Bcast(&size, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
    bytes.resize(size_t(size));
    // In slices that an int counts.
    for (uint64_t at = 0; at < size; at += INT_MAX / 2) {
        const int n = int(std::min<uint64_t>(size - at, INT_MAX / 2));
        MPI_Bcast(bytes.data() + at, n, MPI_BYTE, 0, MPI_COMM_WORLD);
    }
}

bool MpiWorld::SendPiece(int to, std::string_view piece) const
{
    return MPI_Send(piece.data(), int(piece.size()), MPI_BYTE, to, kPieceTag, MPI_COMM_WORLD) ==
           MPI_SUCCESS;
}

bool MpiWorld::ReceivePiece(int from, std::string &piece, std::string &error) const
{
    MPI_Status status;
    int code = MPI_Probe(from, kPieceTag, MPI_COMM_WORLD, &status);
    int count = 0;
    if (code == MPI_SUCCESS)
        code = MPI_Get_count(&status, MPI_BYTE, &count);
    if (code == MPI_SUCCESS) {
        piece.resize(size_t(count));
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
    std::abort();
}

} // namespace vb::distributed
