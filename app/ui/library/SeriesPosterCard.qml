import Torvel

// A series' cover on its details page: the details poster with the
// collection icon under the initials of a missing cover.
MoviePosterCard {
    kindIcon: "series"
}
