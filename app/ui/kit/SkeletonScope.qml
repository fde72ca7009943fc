import Torvel

// One shimmer for the skeleton placeholders below it (1.4 s, from the
// start edge); a scope inside another follows the outer one; none under
// reduce motion.
SkeletonClock {
    reduceMotion: Theme.reduceMotion
}
