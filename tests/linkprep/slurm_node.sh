#!/bin/bash
# A real Slurm cluster of one node for the tests, from Debian's slurm-wlm and
# munge packages: a munge key made now, munged on a socket in DIR, and
# slurmctld and slurmd on 127.0.0.1 at ports found free now, without cgroups.
# Every file, state, log, pid and spool folder is under DIR.
#
#   slurm_node.sh start DIR       starts the three daemons and waits (at most
#                                 60 s) until the node is idle; on failure it
#                                 stops what it started, prints the logs'
#                                 tails and exits 1
#   slurm_node.sh run DIR CMD...  runs a client (sbatch, squeue, ...) of this
#                                 cluster
#   slurm_node.sh stop DIR        cancels the jobs left, then ends the
#                                 daemons by the process ids in DIR, waiting
#                                 for each
#
# Slurm listens on every address and has no setting for another, so as root
# the daemons run in a network namespace of their own that holds only the
# loopback device: nothing outside this machine, nor outside the namespace,
# reaches them. A process (sleep, its pid in DIR/run/netns.pid) holds the
# namespace; `run` enters it. Without root there is no namespace, and the
# daemons listen on every address of the machine (still behind munge).
#
# As root the daemons run as root (SlurmUser and SlurmdUser root) and jobs
# run as the submitting user. As another user they all run as that user:
# munged then needs no --force, slurmctld runs as SlurmUser=$USER, and slurmd
# runs unprivileged, which Slurm allows only for jobs of that same user (it
# cannot switch to another); that is all the tests submit. munged also wants
# every folder above its socket open to all for search (chmod o+x), which a
# folder made by mktemp -d is not.
set -u
cmd=${1:-}
D=${2:-}
[[ -n $cmd && -n $D ]] || {
    echo "usage: $0 start|run|stop DIR [COMMAND...]" >&2
    exit 2
}
shift 2

# The pids of the daemons and of the namespace's holder, in the order they
# are stopped.
pid_files=(slurmd.pid slurmctld.pid munged.pid netns.pid)

# in_net COMMAND...: in the cluster's network namespace, when it has one.
in_net() {
    local holder
    holder=$(cat "$D/run/netns.pid" 2>/dev/null)
    if [[ $holder =~ ^[0-9]+$ ]]; then
        nsenter --target "$holder" --net -- "$@"
    else
        "$@"
    fi
}

client() { in_net env SLURM_CONF="$D/slurm.conf" "$@"; }

# As root: a namespace with the loopback device alone, up. Slurm asks for
# its listening address as getaddrinfo's AI_ADDRCONFIG does, which finds
# none when 127.0.0.1 is the only IPv4 address, so lo gets 127.0.0.2 too.
make_namespace() {
    [[ $(id -u) == 0 ]] || return 0
    setsid unshare --net sh -c 'ip link set lo up && ip addr add 127.0.0.2/32 dev lo && exec sleep 100000' \
        </dev/null >/dev/null 2>&1 &
    # setsid, unshare and sh each exec the next: the pid is sleep's.
    echo $! >"$D/run/netns.pid"
    wait_for 10 sh -c "nsenter --target $! --net -- ip -o link show lo | grep -q LOWER_UP" || {
        echo "no network namespace with the loopback device up" >&2
        return 1
    }
}

# Two TCP ports that are free on the loopback address now, on one line
# (in the namespace, where nothing else listens).
free_ports() {
    in_net /usr/bin/python3 -c '
import socket
held = [socket.socket() for _ in range(2)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))'
}

# Waits until COMMAND... succeeds, trying every 0.2 s for at most SECONDS.
wait_for() {
    local seconds=$1 i
    shift
    for ((i = 0; i < seconds * 5; i++)); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

node_idle() { client sinfo -h -o %T 2>/dev/null | grep -qx idle; }
no_jobs() { [[ -z $(client timeout 5 squeue -h -o %i 2>/dev/null) ]]; }

stop() {
    local f p
    if [[ -e $D/run/slurmctld.pid ]]; then
        # Jobs still running would outlive slurmd in their slurmstepd.
        client timeout 10 scancel --full --quiet --user="$(id -un)" 2>/dev/null
        wait_for 15 no_jobs
    fi
    for f in "${pid_files[@]}"; do
        p=$(cat "$D/run/$f" 2>/dev/null) && [[ $p =~ ^[0-9]+$ ]] || continue
        kill "$p" 2>/dev/null || continue
        wait_for 15 sh -c "! kill -0 $p 2>/dev/null" || kill -KILL "$p" 2>/dev/null
    done
    return 0
}

start() {
    local p user force=()
    for p in munged slurmctld slurmd sbatch sinfo squeue scancel ip; do
        command -v $p >/dev/null || {
            echo "$p is not installed: apt-get install slurm-wlm munge iproute2" >&2
            exit 1
        }
    done
    mkdir -p "$D" && D=$(cd "$D" && pwd) || exit 1
    mkdir -p "$D"/{state,spool,log,run,munge}
    # munged wants its key private and its socket's folder open to all.
    chmod 700 "$D/munge" && chmod 755 "$D/run" || exit 1
    user=$(id -un)
    # munged refuses to run as root unless told to.
    [[ $(id -u) == 0 ]] && force=(--force)
    dd if=/dev/urandom of="$D/munge/munge.key" bs=1024 count=1 status=none && chmod 400 "$D/munge/munge.key" || exit 1
    make_namespace || exit 1
    in_net munged "${force[@]}" --key-file="$D/munge/munge.key" --socket="$D/run/munge.socket" \
        --pid-file="$D/run/munged.pid" --log-file="$D/log/munged.log" --seed-file="$D/munge/seed" || {
        cat "$D/log/munged.log" >&2
        stop
        exit 1
    }
    read -r ctld_port node_port < <(free_ports)
    cat >"$D/slurm.conf" <<CONF
ClusterName=tests
SlurmctldHost=localhost(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$D/run/munge.socket
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
StateSaveLocation=$D/state
SlurmdSpoolDir=$D/spool
SlurmctldPidFile=$D/run/slurmctld.pid
SlurmdPidFile=$D/run/slurmd.pid
SlurmctldLogFile=$D/log/slurmctld.log
SlurmdLogFile=$D/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
SwitchType=switch/none
PlugStackConfig=$D/plugstack.conf
ReturnToService=2
MinJobAge=600
SchedulerParameters=sched_interval=1
KillWait=2
NodeName=localhost NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=tests Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
    # SchedulerParameters: a pass of the scheduler every second rather than
    # every minute, so that a throttled array starts its next tasks at once.
    # The plug-in stack of /etc/slurm is not this cluster's.
    : >"$D/plugstack.conf"
    # slurmd loads a cgroup plugin even when nothing uses it, and the
    # version it would detect needs /sys/fs/cgroup mounted, which a chroot
    # or container may lack: the version-1 plugin starts without it.
    echo "CgroupPlugin=cgroup/v1" >"$D/cgroup.conf"
    if ! in_net slurmctld -f "$D/slurm.conf" || ! in_net slurmd -f "$D/slurm.conf" -N localhost ||
        ! wait_for 60 node_idle; then
        echo "the Slurm node did not come up; the logs end:" >&2
        tail -n 20 "$D"/log/*.log >&2
        stop
        exit 1
    fi
}

case $cmd in
start) start ;;
run) client "$@" ;;
stop) stop ;;
*)
    echo "usage: $0 start|run|stop DIR [COMMAND...]" >&2
    exit 2
    ;;
esac
