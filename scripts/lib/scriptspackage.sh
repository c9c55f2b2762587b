# The folder table of the core library takes the scripts folder from the ROS package
# "velkaron_scripts"; on a machine without it the folder would lie at the file-system root.
# velkaron_scripts_package DIR: makes a stand-in package under DIR and points ROS at it.
velkaron_scripts_package() {
    local dir=$1
    mkdir -p "$dir/velkaron_scripts"
    cat > "$dir/velkaron_scripts/package.xml" <<'XML'
<package format="2"><name>velkaron_scripts</name><version>1.0.0</version>
<description>Stand-in for the robot's scripts package</description>
<maintainer email="robot@localhost">robot</maintainer><license>MIT</license></package>
XML
    export ROS_PACKAGE_PATH=$dir ROS_HOME=$dir/.ros
}
