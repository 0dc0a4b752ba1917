"""Builds the extension module vandrelcalc._core with CMake, against the library sources
of the repository this folder is part of, and takes the package version from the
project version in the top-level CMakeLists.txt."""

import os
import re
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
SOURCE_ROOT = Path(os.environ.get("VANDRELCALC_SOURCE_DIR", HERE.parent)).resolve()


def project_version() -> str:
    text = (SOURCE_ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*VandrelCalc\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError(f"no project(VandrelCalc VERSION ...) in {SOURCE_ROOT / 'CMakeLists.txt'}")
    return match.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        import pybind11

        out_dir = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build_dir = Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        config = "Debug" if self.debug else "Release"
        subprocess.run(
            [
                "cmake", "-S", str(HERE), "-B", str(build_dir), "-G", "Ninja",
                f"-DCMAKE_BUILD_TYPE={config}",
                f"-DVANDRELCALC_SOURCE_DIR={SOURCE_ROOT}",
                f"-DPython_EXECUTABLE={sys.executable}",
                f"-Dpybind11_DIR={pybind11.get_cmake_dir()}",
                f"-DCMAKE_LIBRARY_OUTPUT_DIRECTORY={out_dir}",
            ],
            check=True,
        )
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_core", "-j", jobs],
                       check=True)


setup(
    version=project_version(),
    ext_modules=[Extension("vandrelcalc._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
