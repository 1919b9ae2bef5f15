# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The Linux machines the release programs are built for, one row each, by
# Debian's name for the architecture:
#   processor  CMAKE_SYSTEM_PROCESSOR: what `uname -m` says on the oldest
#              machine the programs run on; it names the .tar.gz
#   triplet    the prefix of Debian's cross compiler (g++-TRIPLET)
#   musl       the folder of Debian's musl-dev for it, under /usr/lib and
#              /usr/include (not always the processor's name)
#   rpm        the RPM systems' name for it, or - where they have none
#   qemu, cpu  Debian's qemu-user program that runs it (- where it runs
#              natively), and the processor
#              model it emulates: the oldest one Debian's compiler and musl
#              build for, so that nothing newer slips into the programs
#              (qemu-s390x models no z196, the oldest Debian's compiler
#              builds for, without features it cannot emulate: its own
#              model is used)
#   machine    the Machine field readelf shows for its programs
# cmake/linux-cross.cmake builds for a row named by NUMPROMPT_ARCH; the
# native build finds its row by processor. Each row sets the variables
# arch_<debian>_<field> and arch_of_<processor>.
set(numprompt_linux_architectures "")
macro(linux_architecture debian processor triplet musl rpm qemu cpu machine)
	list(APPEND numprompt_linux_architectures ${debian})
	set(arch_${debian}_processor ${processor})
	set(arch_${debian}_triplet ${triplet})
	set(arch_${debian}_musl ${musl})
	set(arch_${debian}_rpm ${rpm})
	set(arch_${debian}_qemu ${qemu})
	set(arch_${debian}_cpu ${cpu})
	set(arch_${debian}_machine "${machine}")
	set(arch_of_${processor} ${debian})
endmacro()

#                  debian  processor triplet               musl                    rpm      qemu    cpu         machine
linux_architecture(amd64   x86_64    x86_64-linux-gnu      x86_64-linux-musl       x86_64   -       -           "Advanced Micro Devices X86-64")
linux_architecture(arm64   aarch64   aarch64-linux-gnu     aarch64-linux-musl      aarch64  aarch64 cortex-a53  "AArch64")
linux_architecture(armhf   armv7l    arm-linux-gnueabihf   arm-linux-musleabihf    armv7hl  arm     cortex-a8   "ARM")
linux_architecture(armel   armv5tel  arm-linux-gnueabi     arm-linux-musleabi      -        arm     arm926      "ARM")
linux_architecture(i386    i686      i686-linux-gnu        i386-linux-musl         i686     i386    pentium2    "Intel 80386")
linux_architecture(ppc64el ppc64le   powerpc64le-linux-gnu powerpc64le-linux-musl  ppc64le  ppc64le power8      "PowerPC64")
linux_architecture(s390x   s390x     s390x-linux-gnu       s390x-linux-musl        s390x    s390x   qemu        "IBM S/390")
