#!/usr/bin/python3
# A FUSE file system over a folder, for tests: reads of the files named with --fail return EIO
# from the byte --fail-after on, and, as FUSE file systems are, it has no O_TMPFILE.
#   fault_fs.py BACKING MOUNTPOINT [--fail NAME]... [--fail-after BYTES]
import errno
import os
import sys

try:
    import fusepy as fuse  # Debian's python3-fusepy
except ImportError:
    import fuse


class FaultFS(fuse.Operations):
    def __init__(self, root, failing, fail_after):
        self.root = root
        self.failing = set(failing)
        self.fail_after = fail_after

    def _path(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def _call(self, f, *args):
        try:
            return f(*args)
        except OSError as e:
            raise fuse.FuseOSError(e.errno)

    def getattr(self, path, fh=None):
        st = self._call(os.lstat, self._path(path))
        keys = ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime", "st_ctime")
        return {k: getattr(st, k) for k in keys}

    def readdir(self, path, fh):
        return [".", ".."] + self._call(os.listdir, self._path(path))

    def readlink(self, path):
        return self._call(os.readlink, self._path(path))

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise fuse.FuseOSError(errno.EACCES)

    def open(self, path, flags):
        return self._call(os.open, self._path(path), flags)

    def create(self, path, mode, fi=None):
        return self._call(os.open, self._path(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        if os.path.basename(path) in self.failing and offset + size > self.fail_after:
            if offset >= self.fail_after:
                raise fuse.FuseOSError(errno.EIO)
            size = self.fail_after - offset
        os.lseek(fh, offset, os.SEEK_SET)
        return os.read(fh, size)

    def write(self, path, data, offset, fh):
        os.lseek(fh, offset, os.SEEK_SET)
        return self._call(os.write, fh, data)

    def truncate(self, path, length, fh=None):
        with open(self._path(path), "r+b") as f:
            f.truncate(length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        return self._call(os.fsync, fh)

    def release(self, path, fh):
        return os.close(fh)

    def rename(self, old, new):
        return self._call(os.rename, self._path(old), self._path(new))

    def unlink(self, path):
        return self._call(os.unlink, self._path(path))

    def mkdir(self, path, mode):
        return self._call(os.mkdir, self._path(path), mode)

    def rmdir(self, path):
        return self._call(os.rmdir, self._path(path))

    def chmod(self, path, mode):
        return self._call(os.chmod, self._path(path), mode)

    def chown(self, path, uid, gid):
        return self._call(os.chown, self._path(path), uid, gid)

    def utimens(self, path, times=None):
        return self._call(os.utime, self._path(path), times)

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
                "f_frsize", "f_namemax")
        return {k: getattr(st, k) for k in keys}


def main():
    args = sys.argv[1:]
    failing, fail_after, positional = [], 0, []
    while args:
        a = args.pop(0)
        if a == "--fail":
            failing.append(args.pop(0))
        elif a == "--fail-after":
            fail_after = int(args.pop(0))
        else:
            positional.append(a)
    root, mountpoint = positional
    fuse.FUSE(FaultFS(root, failing, fail_after), mountpoint, foreground=True, nothreads=True, direct_io=True)


if __name__ == "__main__":
    main()
