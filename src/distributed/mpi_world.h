#pragma once
// The processes of an MPI run as this program uses them: started by mpirun or srun, numbered
// 0 to Size()-1 ("ranks"); rank 0 reads the script, writes the log and the results, and the
// others compute parts for it. Only the calling (main) thread talks MPI.
#include <string>
#include <string_view>

namespace vb::distributed {

class MpiWorld {
public:
    // Joins the run (MPI_Init); communication failures are returned, not fatal.
    MpiWorld(int &argc, char **&argv);
    // Leaves the run (MPI_Finalize).
    ~MpiWorld();
    MpiWorld(const MpiWorld &) = delete;
    MpiWorld &operator=(const MpiWorld &) = delete;

    int Rank() const { return m_rank; }
    int Size() const { return m_size; }
    // Processes of the run on this machine (they share its cores).
    int LocalSize() const { return m_localSize; }
    // This machine's name, as MPI gives it.
    const std::string &Host() const { return m_host; }

    // Rank 0's `bytes` reach every rank.
    void Broadcast(std::string &bytes) const;
    // One piece of a stream for rank `to`, and its receipt from `from` (in the order sent).
    bool SendPiece(int to, std::string_view piece) const;
    bool ReceivePiece(int from, std::string &piece, std::string &error) const;
    // Ends every process of the run at once (after a fault that leaves the ranks out of step).
    [[noreturn]] void Abort(int code) const;

private:
    int m_rank = 0, m_size = 1, m_localSize = 1;
    std::string m_host;
};

} // namespace vb::distributed
